/*
 * Passes one registry to the front-end components in turn, each of which adds its own name, fields
 * and operations. A new front-end component needs its own call in this list.
 */
#include "frontend/frontend_types.h"

#include "frontend/boot_scenes.h"
#include "frontend/leader_board_script.h"
#include "frontend/leaderboard_panel.h"
#include "frontend/notification_script.h"
#include "frontend/settings_panel.h"
#include "frontend/velk_level_selection.h"
#include "frontend/velk_main_menu.h"
#include "frontend/velk_player_selection.h"
#include "platform/core/registry.h"

void register_frontend_types(te::Registry& registry) {
    Splash::register_type(registry);
    StartNextScene::register_type(registry);
    ConsentScript::register_type(registry);
    LoadSceneAds::register_type(registry);
    NotificationScript::register_type(registry);
    Velk_MainMenu::register_type(registry);
    // Defined beside Velk_MainMenu in velk_main_menu.cpp, which is why no include above bears its
    // name.
    Velk_StoreManager::register_type(registry);
    Velk_LevelSelection::register_type(registry);
    Velk_PlayerSelection::register_type(registry);
    LeaderBoardScript::register_type(registry);
    LeaderboardPanel::register_type(registry);
    SettingsPanel::register_type(registry);
}
