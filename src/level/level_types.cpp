/*
 * Passes one registry to the register_type of each level component in turn. Field and operation
 * names stay with each class, so a new component needs only its include and a call here.
 */
#include "level/level_types.h"

#include "level/game_tutorial.h"
#include "level/hud_guide.h"
#include "level/level_stats.h"
#include "level/levels_script.h"
#include "level/panel_switch.h"
#include "level/vehicle_look.h"
#include "level/velk_game_controller.h"
#include "platform/core/registry.h"

void register_level_types(te::Registry& registry) {
    Velk_GameController::register_type(registry);
    GameTutorial::register_type(registry);
    LevelStats::register_type(registry);
    PanelSwitch::register_type(registry);
    Levels_Script::register_type(registry);
    HudGuide::register_type(registry);
    VehicleLook::register_type(registry);
}
