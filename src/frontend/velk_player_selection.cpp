/*
 * Runs a vehicle chooser: an index into a list decides which model is active, what the stat bars
 * read and whether play is allowed. Start-up and both browsing steps end in the same refresh,
 * which redraws everything from that index. Playing stores the index in GameManager, then a
 * routine waits on an asynchronous load while the frame callback feeds its progress to the bar.
 */
#include "frontend/velk_player_selection.h"

#include "frontend/front_end_screen.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_load.h"

namespace {
constexpr const char* kOwner = "Velk_PlayerSelection";

// Stats are on a 0 to 100 scale and the bar takes a fraction, so 75 fills it to 0.75. The cast
// keeps the division from truncating to 0, and an unset bar is skipped.
void SetFill(const te::Ref<te::Image>& bar, int stat) {
    if (te::Image* image = bar.get()) image->set_fill(static_cast<float>(stat) / 100.0f);
}
}  // namespace

void Velk_PlayerSelection::on_start() {
    frontend::ResumeNormalPlay(engine());
    if (te::Slider* bar = Selection_UI.FillBar.get()) bar->set_value(0);
    frontend::SetActive(Selection_UI.LoadingScreen, false, kOwner, "Selection_UI.LoadingScreen");
    // Progress has to be set up before GetPlayerInfo, which reads Level from SaveData to decide
    // the lock.
    if (!GameManager::Instance(engine()).Initialized) InitializeGame();
    GetPlayerInfo();
}

void Velk_PlayerSelection::InitializeGame() {
    Velk_SaveLoad::InitializeProgress(engine());
}

void Velk_PlayerSelection::GetPlayerInfo() {
    if (Players.empty()) {
        te::log_warning(std::string(kOwner) + ": no Players are set in the scene");
        return;
    }
    for (size_t i = 0; i < Players.size(); ++i)
        if (te::SceneObject* model = Players[i].PlayerObject.get())
            model->set_active(static_cast<int>(i) == current);

    // Relies on current being a valid index; Next and Previous stop at the ends to keep it so.
    PlayerAttributes& shown = Players[static_cast<size_t>(current)];
    SetFill(Selection_UI.Speed_Bar, shown.Speed);
    SetFill(Selection_UI.Handling_Bar, shown.Handling);
    SetFill(Selection_UI.Acceleration_Bar, shown.Acceleration);

    // Without save data the player counts as level 1. With Level 3, a vehicle requiring 3 is open
    // and one requiring 4 is locked.
    const int unlocked = SaveData::Instance(engine()) ? SaveData::Instance(engine())->Level : 1;
    shown.Locked = shown.LevelRequired > unlocked;
    if (te::Text* info = Selection_UI.InfoText.get())
        info->text = shown.Locked ? shown.Info : std::string();
    if (te::Button* play = Selection_UI.PlayBtn.get()) play->interactable = !shown.Locked;

    // With three vehicles last is 2: index 0 hides PrevBtn, index 2 hides NextBtn, and a single
    // vehicle hides both.
    const int last = static_cast<int>(Players.size()) - 1;
    if (te::SceneObject* prev = Selection_UI.PrevBtn.get()) prev->set_active(current > 0);
    if (te::SceneObject* next = Selection_UI.NextBtn.get()) next->set_active(current < last);
}

// The buttons at the ends are hidden; a call that still arrives (bound elsewhere, a host
// call) leaves the vehicle on show.
void Velk_PlayerSelection::Next() {
    if (current + 1 >= static_cast<int>(Players.size())) return;
    ++current;
    GetPlayerInfo();
}

void Velk_PlayerSelection::Previous() {
    if (current <= 0) return;
    --current;
    GetPlayerInfo();
}

void Velk_PlayerSelection::PlayLevel() {
    GameManager::Instance(engine()).CurrentPlayer = current;
    start_routine(LevelStart());
}

te::Routine Velk_PlayerSelection::LevelStart() {
    async = engine().load_scene_async(kGamePlayBuildIndex);
    frontend::SetActive(Selection_UI.LoadingScreen, true, kOwner, "Selection_UI.LoadingScreen");
    // The routine waits on its own shared handle, so the load object outlives any change to the
    // async member.
    const std::shared_ptr<te::AsyncLoad> load = async;
    // A named awaiter: GCC 12 destroys the temporaries of a co_await expression twice when
    // the routine is destroyed while it waits (the scene switch does exactly that).
    auto loaded = te::until([load] { return load->done() || load->failed(); });
    co_await loaded;
    if (load->failed()) {
        // The engine has logged why; the screen comes back so another choice can be made.
        async.reset();
        frontend::SetActive(Selection_UI.LoadingScreen, false, kOwner,
                            "Selection_UI.LoadingScreen");
    }
}

void Velk_PlayerSelection::on_frame() {
    frontend::FollowLoad(async, Selection_UI.FillBar);
}

void Velk_PlayerSelection::BackBtn() {
    engine().load_scene(scene_name(PreviousScene));
}

void Velk_PlayerSelection::register_type(te::Registry& registry) {
    using PS = Velk_PlayerSelection;
    // Buttons reach these operations by name; Autopilot, for one, looks for a button bound to
    // "PlayLevel", so a rename must be made there too.
    registry.component<PS>("Velk_PlayerSelection")
        .field("PreviousScene", &PS::PreviousScene)
        .field("NextScene", &PS::NextScene)
        .field("Selection_UI", &PS::Selection_UI)
        .field("Players", &PS::Players)
        .op("Next", &PS::Next)
        .op("Previous", &PS::Previous)
        .op("PlayLevel", &PS::PlayLevel)
        .op("BackBtn", &PS::BackBtn);
}
