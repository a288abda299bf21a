#include "frontend/velk_main_menu.h"

#include <memory>

#include "frontend/front_end_screen.h"
#include "host/send_msg_android_util.h"
#include "platform/core/engine.h"
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_load.h"

void Velk_MainMenu::on_start() {
    frontend::ResumeNormalPlay(engine());
    if (!GameManager::Instance().Initialized) InitializeGame();
    InitializeUI();
}

void Velk_MainMenu::InitializeGame() {
    Velk_SaveLoad::InitializeProgress();
}

void Velk_MainMenu::InitializeUI() {
    frontend::SetActive(HelpScreen, false, "Velk_MainMenu", "HelpScreen");
    frontend::SetActive(ExitDialogue, false, "Velk_MainMenu", "ExitDialogue");
}

void Velk_MainMenu::PlayBtn() {
    engine().load_scene(scene_name(NextScene));
    if (SendMsgAndroidUtil* host = frontend::Host()) host->ClickOpenUIBtn("SelectLevel", true);
}

void Velk_MainMenu::ResetSaveData() {
    SaveData::Instance.reset();
    Velk_SaveLoad::DeleteProgress();
    SaveData::Instance = std::make_unique<SaveData>();
    Velk_SaveLoad::LoadProgress();
}
