#include "game/game_types.h"

#include "host/host_types.h"
#include "platform/core/core_types.h"
#include "platform/core/registry.h"
#include "state/state_types.h"

void register_game_types(te::Registry& registry) {
    te::register_core_types(registry);
    register_state_types(registry);
    register_host_types(registry);
}
