/*
 * Fills one registry with the engine's types and then the game's, through one registration
 * function per module.
 */
#include "game/game_types.h"

#include "flight/flight_types.h"
#include "frontend/frontend_types.h"
#include "host/host_types.h"
#include "level/level_types.h"
#include "missions/mission_types.h"
#include "platform/core/core_types.h"
#include "platform/core/registry.h"
#include "platform/packages/package_types.h"
#include "platform/physics/physics.h"
#include "state/state_types.h"

void register_game_types(te::Registry& registry) {
    // Engine types first: game records and components refer to them.
    te::register_core_types(registry);
    te::register_physics_types(registry);
    te::register_package_types(registry);
    // The game's modules follow the engine's three calls; a new module belongs in this part, so
    // that its types can refer to the engine's.
    register_state_types(registry);
    register_host_types(registry);
    register_flight_types(registry);
    register_level_types(registry);
    register_frontend_types(registry);
    register_mission_types(registry);
}
