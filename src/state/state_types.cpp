/*
 * Gathers the registration of the game-state types behind one call: first the enumerations of the
 * game data, then the records and components through their own register_type. A further type needs
 * its own line here.
 */
#include "state/state_types.h"

#include "platform/core/registry.h"
#include "state/game_data.h"
#include "state/game_manager.h"

void register_state_types(te::Registry& registry) {
    register_game_data_enums(registry);
    Objectives_Info::register_type(registry);
    Reward_Info::register_type(registry);
    Reward_Data::register_type(registry);
    Level_Data::register_type(registry);
    Game_Dialogues::register_type(registry);
    SFX_Objects::register_type(registry);
    PlayerAttributes::register_type(registry);
    Selection_Elements::register_type(registry);
    CurrencyItem::register_type(registry);
    VirtualItem::register_type(registry);
    VelkDemo::register_type(registry);
}
