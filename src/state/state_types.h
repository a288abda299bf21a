#pragma once

namespace te {
class Registry;
}

// Registers the game-state records, enumerations and components so scene files can fill
// them. Nested records are looked up in the global registry, so pass that one.
void register_state_types(te::Registry& registry);
