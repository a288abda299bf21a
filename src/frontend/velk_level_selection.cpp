#include "frontend/velk_level_selection.h"

#include "frontend/front_end_screen.h"
#include "host/send_msg_android_util.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_load.h"

void Velk_LevelSelection::on_start() {
    if (te::Slider* bar = FillBar.get()) bar->set_value(0);
    frontend::ResumeNormalPlay(engine());
    frontend::SetActive(LoadingScreen, false, "Velk_LevelSelection", "LoadingScreen");
    if (!GameManager::Instance(engine()).Initialized) InitializeGame();
    LevelStatus();
}

void Velk_LevelSelection::InitializeGame() {
    Velk_SaveLoad::InitializeProgress(engine());
}

void Velk_LevelSelection::LevelStatus() {
    if (!Locked) return;
    const int unlocked = SaveData::Instance(engine()) ? SaveData::Instance(engine())->Level : 1;
    for (size_t i = 0; i < LevelButtons.size(); ++i) {
        if (static_cast<long long>(i) < unlocked) continue;
        if (te::Button* button = LevelButtons[i].get()) button->interactable = false;
    }
}

void Velk_LevelSelection::PlayLevel(int level) {
    // The pressed button is the selected UI object. A call that comes from elsewhere (a host
    // call) finds none and reports the level without a button name.
    std::string name;
    if (te::SceneObject* selected = engine().ui().selected()) {
        name = selected->name();
    } else {
        te::log_warning("Velk_LevelSelection: PlayLevel(" + std::to_string(level) +
                        ") without a selected button");
    }
    if (SendMsgAndroidUtil* host = frontend::Host(engine())) host->ClickSelectBtn(name + "Level");
    GameManager& game = GameManager::Instance(engine());
    game.CurrentLevel = level;
    game.SessionStatus = 1;
    frontend::SetActive(LoadingScreen, true, "Velk_LevelSelection", "LoadingScreen");
    start_routine(LevelStart());
}

te::Routine Velk_LevelSelection::LevelStart() {
    async = engine().load_scene_async(scene_name(NextScene));
    frontend::SetActive(LoadingScreen, true, "Velk_LevelSelection", "LoadingScreen");
    const std::shared_ptr<te::AsyncLoad> load = async;
    // A named awaiter: GCC 12 destroys the temporaries of a co_await expression twice when
    // the routine is destroyed while it waits (the scene switch does exactly that).
    auto loaded = te::until([load] { return load->done() || load->failed(); });
    co_await loaded;
    if (load->failed()) {
        // The engine has logged why; the screen comes back so another choice can be made.
        async.reset();
        frontend::SetActive(LoadingScreen, false, "Velk_LevelSelection", "LoadingScreen");
    }
}

void Velk_LevelSelection::on_frame() {
    frontend::FollowLoad(async, FillBar);
}

void Velk_LevelSelection::BackBtn() {
    engine().load_scene(scene_name(PreviousScene));
    if (SendMsgAndroidUtil* host = frontend::Host(engine()))
        host->ClickOpenUIBtn("SelectLevel", false);
}

void Velk_LevelSelection::register_type(te::Registry& registry) {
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
}
