/*
 * Makes the story text available to the registry as the levelInstructions field.
 */
#include "level/level_stats.h"

#include "platform/core/registry.h"

void LevelStats::register_type(te::Registry& registry) {
    registry.component<LevelStats>("LevelStats")
        .field("levelInstructions", &LevelStats::levelInstructions);
}
