#pragma once
namespace te {
class Registry;
}
// Registers every engine and game type the scene files may name. Safe to call again.
void register_game_types(te::Registry& registry);
