/*
 * Runs the main menu. Its start restores normal speed and sound, sets up the player's progress if
 * that has not happened yet, and hides the help and exit screens. After that it only reacts to
 * buttons: Play loads the next scene and tells the host, while the exit, rating and more-games
 * buttons just send the host a message.
 */
#include "frontend/velk_main_menu.h"

#include <memory>

#include "frontend/front_end_screen.h"
#include "host/send_msg_android_util.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_load.h"

void Velk_MainMenu::on_start() {
    frontend::ResumeNormalPlay(engine());
    // Velk_LevelSelection makes the same check, so either screen can be the first to open.
    if (!GameManager::Instance(engine()).Initialized) InitializeGame();
    InitializeUI();
}

void Velk_MainMenu::InitializeGame() {
    Velk_SaveLoad::InitializeProgress(engine());
}

void Velk_MainMenu::InitializeUI() {
    frontend::SetActive(HelpScreen, false, "Velk_MainMenu", "HelpScreen");
    frontend::SetActive(ExitDialogue, false, "Velk_MainMenu", "ExitDialogue");
}

void Velk_MainMenu::PlayBtn() {
    engine().load_scene(scene_name(NextScene));
    if (SendMsgAndroidUtil* host = frontend::Host(engine()))
        host->ClickOpenUIBtn("SelectLevel", true);
}

// The order matters: the stored progress is deleted before LoadProgress runs, so the old progress
// is not there to be read back, and a fresh SaveData is in place by then. Pointers to the old
// SaveData are invalid afterwards; fetch it through Instance again.
void Velk_MainMenu::ResetSaveData() {
    SaveData::Instance(engine()).reset();
    Velk_SaveLoad::DeleteProgress(engine());
    SaveData::Instance(engine()) = std::make_unique<SaveData>();
    Velk_SaveLoad::LoadProgress(engine());
}

void Velk_MainMenu::Exit() {
    if (SendMsgAndroidUtil* host = frontend::Host(engine())) host->ClickExitGameBtn();
}

void Velk_MainMenu::RateUsBtn() {
    if (SendMsgAndroidUtil* host = frontend::Host(engine())) host->ClickSelectBtn("RateUs");
}

void Velk_MainMenu::MoreFunBtn() {
    if (SendMsgAndroidUtil* host = frontend::Host(engine())) host->ClickSelectBtn("MoreFun");
}

void Velk_MainMenu::register_type(te::Registry& registry) {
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
}

// Registers the bare name, with no fields to set and no operations to call.
void Velk_StoreManager::register_type(te::Registry& registry) {
    registry.component<Velk_StoreManager>("Velk_StoreManager");
}
