#pragma once

namespace te {
class Registry;
}

// Registers the level flow's components (Velk_GameController, GameTutorial, LevelStats) and
// Levels_Script with their fields and their bound operations. Nested records and the Scenes
// enumeration come from the game state's registration.
void register_level_types(te::Registry& registry);
