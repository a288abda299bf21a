#include "frontend/frontend_types.h"

#include "frontend/boot_scenes.h"
#include "frontend/leader_board_script.h"
#include "frontend/notification_script.h"
#include "frontend/velk_level_selection.h"
#include "frontend/velk_main_menu.h"
#include "frontend/velk_player_selection.h"
#include "platform/core/registry.h"

void register_frontend_types(te::Registry& registry) {
    registry.component<Splash>("Splash").op("gotoscene1", &Splash::gotoscene1);
    registry.component<StartNextScene>("StartNextScene")
        .field("mNextScene", &StartNextScene::mNextScene)
        .field("mPlaySceneInSeconds", &StartNextScene::mPlaySceneInSeconds);
    // The consent wait is fixed, so it is no scene field.
    registry.component<ConsentScript>("ConsentScript")
        .field("nextSceneIndex", &ConsentScript::nextSceneIndex)
        .field("PrivacyPolicyLink", &ConsentScript::PrivacyPolicyLink)
        .field("TermConditionsLink", &ConsentScript::TermConditionsLink)
        .op("openPrivacyPolicy", &ConsentScript::openPrivacyPolicy)
        .op("openTermPolicy", &ConsentScript::openTermPolicy)
        .op("Yes", &ConsentScript::Yes)
        .op("No", &ConsentScript::No);
    registry.component<LoadSceneAds>("LoadSceneAds").field("sceneName", &LoadSceneAds::sceneName);
    registry.component<NotificationScript>("NotificationScript")
        .field("Notifications", &NotificationScript::Notifications)
        .op("RegisterForNotif", &NotificationScript::RegisterForNotif)
        .op("ScheduleNotification", &NotificationScript::ScheduleNotification);

    registry.component<Velk_MainMenu>("Velk_MainMenu")
        .field("NextScene", &Velk_MainMenu::NextScene)
        .field("HelpScreen", &Velk_MainMenu::HelpScreen)
        .field("ExitDialogue", &Velk_MainMenu::ExitDialogue)
        .op("PlayBtn", &Velk_MainMenu::PlayBtn)
        .op("ResetSaveData", &Velk_MainMenu::ResetSaveData)
        .op("Exit", &Velk_MainMenu::Exit)
        .op("ShowRateUs", &Velk_MainMenu::ShowRateUs)
        .op("RateUsBtn", &Velk_MainMenu::RateUsBtn)
        .op("MoreFunBtn", &Velk_MainMenu::MoreFunBtn);
    registry.component<Velk_StoreManager>("Velk_StoreManager");

    using LS = Velk_LevelSelection;
    registry.component<LS>("Velk_LevelSelection")
        .field("PreviousScene", &LS::PreviousScene)
        .field("NextScene", &LS::NextScene)
        .field("LoadingScreen", &LS::LoadingScreen)
        .field("FillBar", &LS::FillBar)
        .field("LevelButtons", &LS::LevelButtons)
        .field("Locked", &LS::Locked)
        .op("PlayLevel", &LS::PlayLevel)
        .op("BackBtn", &LS::BackBtn);

    using PS = Velk_PlayerSelection;
    registry.component<PS>("Velk_PlayerSelection")
        .field("PreviousScene", &PS::PreviousScene)
        .field("NextScene", &PS::NextScene)
        .field("Selection_UI", &PS::Selection_UI)
        .field("Players", &PS::Players)
        .op("Next", &PS::Next)
        .op("Previous", &PS::Previous)
        .op("PlayLevel", &PS::PlayLevel)
        .op("BackBtn", &PS::BackBtn);

    using LB = LeaderBoardScript;
    registry.component<LB>("LeaderBoardScript")
        .field("leaderboard", &LB::leaderboard)
        .op("LogIn", &LB::LogIn)
        .op("OnAddScoreToLeaderBorad", &LB::OnAddScoreToLeaderBorad)
        .op("OnShowLeaderBoard", &LB::OnShowLeaderBoard)
        .op("OnNextScene", &LB::OnNextScene)
        .op("OnNotificationScene", &LB::OnNotificationScene)
        .op("OnLogOut", &LB::OnLogOut);
}
