/*
 * Sets a level up when the scene starts, then keeps the minimap on the controlled object. on_start
 * copies the chosen level into Current, applies a common hidden state, and prepares the record,
 * sound source, objectives, first finish point, play mode and player in that order, because later
 * steps read what earlier ones store. Players[0] is the shared slot: PerLevelSetUp fills it,
 * SpawnPlayer may place it and on_frame passes it to the map. Level data is reached through
 * LevelRecord, which gives null for a number out of range.
 */
#include "level/velk_game_controller.h"

#include <string>

#include "flight/follow_camera.h"
#include "flight/plane_camera_smooth_follow.h"
#include "flight/plane_controller.h"
#include "level/level_stats.h"
#include "level/levels_script.h"
#include "level/play_mode.h"
#include "level/velk_game_controller_internal.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/ui.h"
#include "platform/packages/character.h"
#include "platform/packages/minimap.h"
#include "platform/packages/vehicle.h"
#include "state/save_load.h"

// Start-up and per-level set-up; the outcome, prompts and commands have files of their own.

void Velk_GameController::on_start() {
    PlayMode play = Play();
    GameManager& game = GameManager::Instance(engine());
    game.GameStatus.clear();
    // A revive placement left by an earlier level would move objects of another scene.
    game.action.reset();
    engine().time().set_scale(1);
    engine().audio().set_paused(false);

    // The common starting state of the levels. Whatever goes off here stays off during start-up
    // unless a later step turns it on, as PerLevelSetUp does with the plane's sound on level 5.
    SetActive(Drive_Component, false, "Drive_Component");
    SetActive(Tycoon, false, "Tycoon");
    play.SetVehicleEnabled("Car2", false, true);
    play.SetKinematic("Player", true);
    play.SetOverlay("Plane_Ctrl", false);
    play.SetOverlay("Mobile_Ctrl", false);
    play.SetPlaneSound(false);
    SetActive(driver1, false, "driver1");
    SetActive(driver2, false, "driver2");

    // LevelRecord indexes with Current, so this assignment must come before the lookup below and
    // before the set-up calls that use the record.
    Current = game.CurrentLevel;
    StartLevel = game.CurrentLevel;
    const Level_Data* level = LevelRecord();
    isTimerEnabled = level != nullptr && level->isTimeBased;
    SetActive(Game_Elements.Timer, isTimerEnabled, "Game_Elements.Timer");

    if (!game.Initialized) InitializeGame();
    InitializeLevel();
    InitializeAudio(nullptr, "FX_AudioSource");

    if (game.CurrentLevel == 1) {
        // The count an earlier level left behind must not count here: until the story is
        // dismissed no objective is open, so nothing can complete (a parking or a hand-over
        // testing it would otherwise finish this level unplayed).
        game.Objectives = 0;
        SetActive(storyImage, true, "storyImage");
        ShowInstruction1();
    } else {
        // Stores the objective count that PerLevelSetUp reads further down, so it cannot move
        // below that call.
        ActivateLevel();
    }
    // ObjectiveCount reads the level record and not the game's running count, so level 1 also gets
    // its first finish point although that count was just set to 0.
    if (ObjectiveCount() >= 1) ActivateFinishPoint();
    PerLevelSetUp();
    // Must follow PerLevelSetUp, which may have put another object into Players[0]. On level 2
    // with CurrentPlayer 0, for instance, it is Car1 that goes to the spawn point.
    SpawnPlayer();
    if (isTimerEnabled) StartCountdown();
    // Comes last because it records what is enabled at this moment, and the steps above still
    // change the overlays, the car controllers and the controlled object.
    if (storyOpen_) HoldControls(true);
}

// Holding collects the enabled components into held_ and then disables them; releasing enables
// exactly those again, so a control that was already off stays off. Release one hold before
// starting the next: a second hold clears the list and would not find the components the first one
// disabled.
void Velk_GameController::HoldControls(bool hold) {
    if (hold) {
        // The story is read before anyone moves: the controls on screen go, and the
        // controlled object stops listening to keys, pads and sticks alike.
        held_.clear();
        // Searches the scene directly and not through PlayMode, so an overlay that is absent is
        // passed over without a report.
        for (const char* tag : {"Mobile_Ctrl", "Plane_Ctrl"})
            if (te::SceneObject* overlay = scene().find_with_tag(tag))
                if (auto* canvas = overlay->get_component<te::Canvas>();
                    canvas && canvas->enabled())
                    held_.emplace_back(canvas);
        if (te::SceneObject* drive = Drive_Component.get())
            for (auto* canvas : drive->get_components<te::Canvas>())
                if (canvas->enabled()) held_.emplace_back(canvas);
        // Walks the object and all its descendants. The lambda receives itself as self because it
        // cannot name itself, and the explicit void return type is needed for that recursive call
        // to compile.
        auto movers = [this](auto& self, te::SceneObject& o) -> void {
            for (te::Component* c : o.get_components<te::Component>())
                if (c->enabled() &&
                    (dynamic_cast<te::CharacterMover*>(c) ||
                     dynamic_cast<te::VehicleController*>(c) || dynamic_cast<PlaneController*>(c)))
                    held_.emplace_back(c);
            for (te::SceneObject* child : o.children())
                self(self, *child);
        };
        if (te::SceneObject* me = Players.empty() ? nullptr : Players[0].get()) movers(movers, *me);
        // Disabling waits until collection is complete, so the enabled tests above see the state
        // from before the hold.
        for (const auto& ref : held_)
            if (te::Component* c = ref.get()) c->set_enabled(false);
        return;
    }
    // A reference that has become null since the hold is skipped.
    for (const auto& ref : held_)
        if (te::Component* c = ref.get()) c->set_enabled(true);
    held_.clear();
}

// Chooses the controlled object, cameras, overlays and cars for the current level. Objects are
// shown before they are named by tag, since the tag search misses hidden ones. Levels without a
// branch keep the state on_start gave them.
void Velk_GameController::PerLevelSetUp() {
    PlayMode play = Play();
    const int level = GameManager::Instance(engine()).CurrentLevel;
    // During start-up this is the full objective count from ActivateLevel, or 0 on level 1 while
    // the story is open.
    const int left = GameManager::Instance(engine()).Objectives;
    if (level == 1) {
        SetActive(Tycoon, true, "Tycoon");
        play.SetControlled("Tycoon");
        SetActive(Mobile_Component, true, "Mobile_Component");
        play.SetOverlay("Mobile_Ctrl", true);
        play.SetControlled("Tycoon");
    }
    if (level == 2) {
        SetActive(driver1, true, "driver1");
        play.SetControlled("Car1");
        SetActive(Drive_Component, true, "Drive_Component");
        play.SetControlled("Car1");
    }
    if (level == 3) {
        play.SetControlled("Car1");
        SetActive(Drive_Component, true, "Drive_Component");
        play.SetMinimapTarget("Car1");
    }
    if (level == 4 || level == 6) {
        SetActive(Mobile_Component, true, "Mobile_Component");
        // ActivateFinishPoint has already hidden the characters if the level has objectives.
        // GetActivePerson picks up those still visible, and ActivateLevelPerson shows the
        // remembered ones so that the Person lookups below can find them.
        if (Levels_Script* people = Play().People()) {
            people->GetActivePerson();
            people->ActivateLevelPerson();
        }
        if (level == 6) play.PlaceTagged("Car2", {86.38895f, 162.5191f, 5644.938f}, {0, -45, 0});
        play.SetControlled("Person");
        play.SetOverlay("Mobile_Ctrl", true);
        play.SetFollowTarget("Person");
        // From here this character answers to Car1. The steps that look it up as Person must come
        // earlier, and a later GetActivePerson no longer finds it under the old tag, so an
        // objective change does not hide it.
        if (te::SceneObject* person = play.Tagged("Person")) person->set_tag("Car1");
        play.SetMinimapTarget("Car1");
        // With a single objective left, the standing man takes over the control and the walking
        // camera just given to the other character.
        if (left == 1) {
            play.SetControlled("StandingMan");
            play.SetFollowTarget("StandingMan");
        }
    }
    if (level == 5) {
        // The plane is shown before Player is looked up by tag. The rig then changes from the
        // walking camera to the plane chase camera, and the body is released from the kinematic
        // state set in on_start.
        SetActive(Plane, true, "Plane");
        play.SetPlaneSound(true);
        SetActive(Mobile_Component, true, "Mobile_Component");
        play.SetControlled("Player");
        play.SetRigCameras(Mobile_Component.get(), false, true);
        play.SetKinematic("Player", false);
        play.SetRigClipPlanes(Mobile_Component.get(), 5, 2500);
        play.SetOverlay("Plane_Ctrl", true);
        play.SetOverlay("Mobile_Ctrl", false);
    }
    if (level == 7) {
        play.SetOverlay("Plane_Ctrl", false);
        play.SetOverlay("Mobile_Ctrl", false);
        SetActive(Drive_Component, true, "Drive_Component");
        play.PlaceTagged("Car1", {-53.44226f, 162.525f, 5663.34f}, {0.012f, 2.319f, 0.009000001f});
        // Car2 takes over from Car1: control, the enabled controller and the car camera must all
        // move together, or the player would steer one car while watching another.
        play.SetControlled("Car2");
        play.SetVehicleEnabled("Car1", false, true);
        play.SetVehicleEnabled("Car2", true, false);
        play.DriveCameraFollows("Car2");
    }
    // This set-up applies only while two objectives are left; with any other count, level 8 gets
    // nothing from this method.
    if (level == 8 && left == 2) {
        SetActive(driver1, true, "driver1");
        SetActive(Drive_Component, true, "Drive_Component");
        play.SetOverlay("Plane_Ctrl", false);
        play.SetOverlay("Mobile_Ctrl", false);
        play.SetMinimapTarget("Car2");
        play.SetControlled("Car1");
        play.DriveCameraFollows("Car1");
    }
}

void Velk_GameController::InitializeGame() {
    Velk_SaveLoad::InitializeProgress(engine());
}

// Hides the screens and every finish point, then checks the level record and logs gaps in it. It
// must run before ActivateFinishPoint, whose newly shown point it would hide again. Gaps are only
// logged, and the level still starts.
void Velk_GameController::InitializeLevel() {
    engine().time().set_scale(1);
    SetActive(Game_Elements.LevelComplete, false, "Game_Elements.LevelComplete");
    SetActive(Game_Elements.FinalComplete, false, "Game_Elements.FinalComplete");
    SetActive(Game_Elements.LevelFailed, false, "Game_Elements.LevelFailed");
    SetActive(Game_Elements.GameExit, false, "Game_Elements.GameExit");
    SetActive(Game_Elements.LoadingScreen, false, "Game_Elements.LoadingScreen");
    SetActive(Game_Elements.PauseMenu, false, "Game_Elements.PauseMenu");
    SetActive(Game_Elements.HelpScreen, false, "Game_Elements.HelpScreen");

    if (Players.empty()) te::log_error("No Players have been assigned in the inspector !");

    Level_Data* level = LevelRecord();
    if (level == nullptr) return;  // already reported
    if (!level->Objectives.empty()) {
        for (size_t i = 0; i < level->Objectives.size(); ++i) {
            const Objectives_Info& objective = level->Objectives[i];
            if (te::SceneObject* finish = objective.FinishPoint.get()) finish->set_active(false);
            if (objective.Instruction.empty()) {
                // The objective number is logged from 1, so index 0 appears as Objective->1.
                te::log_warning("Please write insctruction for Level->" +
                                std::to_string(GameManager::Instance(engine()).CurrentLevel) +
                                " Objective->" + std::to_string(i + 1) + " in the inspector !");
            }
        }
    } else {
        te::log_error("No Objectives have been defined in the inspector !");
    }
    if (level->GiveReward && level->RewardLevels.empty()) {
        te::log_error("No Rewards have been defined in the inspector !");
    }
}

// Creates a new object with an AudioSource on each call and points FX_AudioSource at it. The first
// parameter is unused.
void Velk_GameController::InitializeAudio(te::SceneObject* /*obj*/, const std::string& name) {
    te::SceneObject* parent = scene().find("SFXController");
    AudioSource_Parent = parent;
    if (parent == nullptr) {
        // The outcome sounds still get a source, at the scene's root.
        report_("No object named \"SFXController\" has been assigned");
    }
    te::SceneObject& holder = scene().create_object(name, parent);
    if (parent != nullptr) {
        holder.transform().set_position_and_rotation(parent->transform().position(),
                                                     parent->transform().rotation());
    }
    holder.add_component<te::AudioSource>().priority = 128;
    // The object just made, even if the scene already holds another of that name.
    FX_AudioSource = &holder;
}

// Opens the level: shows its root object and sets the objective counts and the time. A missing
// root is reported, but the counts and the time are still set.
void Velk_GameController::ActivateLevel() {
    activated_ = true;
    Level_Data* level = LevelRecord();
    if (level == nullptr) {
        // Nothing to play: no objectives and no time.
        GameManager::Instance(engine()).Objectives = 0;
        ObjectivesLeft = 0;
        LevelTime = 0;
        return;
    }
    if (te::SceneObject* root = level->LevelObject.get()) {
        root->set_active(true);
    } else {
        report_("LevelObject of Level->" + std::to_string(Current) + " has not been assigned");
    }
    const int count = static_cast<int>(level->Objectives.size());
    GameManager::Instance(engine()).Objectives = count;
    ObjectivesLeft = count;
    // The time is in seconds: 2 minutes and 30 seconds give 150.
    LevelTime = static_cast<float>(level->Minutes * 60 + level->Seconds);
}

// Moves the visible finish point on to the one FinishCount selects; it does not change FinishCount
// itself. With three objectives, 0 shows the first, 1 hides the first and shows the second, 2
// hides the second and shows the third, and 3 only hides the third. Values outside that range
// change no point.
void Velk_GameController::ActivateFinishPoint() {
    Level_Data* level = LevelRecord();
    const int n = level ? static_cast<int>(level->Objectives.size()) : 0;
    const int k = FinishCount;
    // Uses level without a null test, so it may be called only when n is above 0, which implies a
    // record.
    auto show = [level](int j, bool on) {
        if (te::SceneObject* finish = level->Objectives[static_cast<size_t>(j)].FinishPoint.get())
            finish->set_active(on);
    };
    if (n > 0) {
        if (k == 0) {
            show(0, true);
            ShowInstruction();
        } else if (k == n) {
            show(k - 1, false);
        } else if (k > 0 && k < n) {
            show(k - 1, false);
            show(k, true);
            ShowInstruction();
        }
    }
    // Runs whatever the count was, so the walking characters still carrying their tags are hidden
    // at each change.
    if (Levels_Script* people = Play().People()) people->GetActivePerson();
}

// Shows the player picked by CurrentPlayer, an index from 0, and moves it to the level's spawn
// point. Without a spawn point the player is still shown and stored in PlayerMain, but stays where
// it stands.
void Velk_GameController::SpawnPlayer() {
    const int p = GameManager::Instance(engine()).CurrentPlayer;
    if (Players.empty()) return;  // reported by InitializeLevel
    te::SceneObject* player =
        p >= 0 && static_cast<size_t>(p) < Players.size() ? Players[p].get() : nullptr;
    if (player == nullptr) {
        // The number is logged from 1, and widening it first keeps the addition from overflowing
        // at the largest int.
        te::log_error("Player->" + std::to_string(static_cast<long long>(p) + 1) +
                      " has not been assigned in the inspector !");
        return;
    }
    player->set_active(true);
    PlayerMain = player;
    const Level_Data* level = LevelRecord();
    const te::SceneObject* spawn = level ? level->SpawnPoint.get() : nullptr;
    if (spawn == nullptr) {
        if (level)
            report_("SpawnPoint of Level->" + std::to_string(Current) + " has not been assigned");
        return;
    }
    player->transform().set_position(spawn->transform().position());
    player->transform().set_rotation(spawn->transform().rotation());
}

// The argument is ignored: the value comes from the slider widget, and forwardInput keeps its last
// value when there is none.
void Velk_GameController::PlaneForward(float /*Input*/) {
    te::SceneObject* holder = slider.get();
    te::Slider* widget = holder ? holder->get_component<te::Slider>() : nullptr;
    if (widget == nullptr) {
        report_("slider has not been assigned");
        return;
    }
    forwardInput = widget->value();
}

// Sets the target again every frame, so writing Players[0] is enough to move the map to a new
// object. It also replaces a target given through SetMinimapTarget by the next frame.
void Velk_GameController::on_frame() {
    te::Minimap* map = Map();
    if (map == nullptr) return;
    if (Players.empty()) {
        report_("No Players for the minimap have been assigned");
        return;
    }
    map->set_target(Players[0].get());
}

// Level numbers start at 1, so level 1 is Levels[0], and 0 or a number past the end gives null.
// The pointer leads into the Levels vector, so do not keep it across a change to the vector's
// size.
Level_Data* Velk_GameController::LevelRecord() {
    if (Current >= 1 && static_cast<size_t>(Current) <= Levels.size()) return &Levels[Current - 1];
    report_("Level->" + std::to_string(Current) + " has not been defined", true);
    return nullptr;
}

// Counts the objectives defined in the record, whatever number is still open; 0 when there is no
// record.
int Velk_GameController::ObjectiveCount() {
    const Level_Data* level = LevelRecord();
    return level ? static_cast<int>(level->Objectives.size()) : 0;
}

// Searches the scene only while the cached reference is empty, which spares on_frame a search per
// frame once a map has been found.
te::Minimap* Velk_GameController::Map() {
    if (te::Minimap* cached = map_.get()) return cached;
    te::Minimap* map = Play().Map();
    map_ = map;
    return map;
}

// The strings are the registered names, so renaming a C++ member does not rename its field or
// operation.
void Velk_GameController::register_type(te::Registry& registry) {
    using C = Velk_GameController;
    registry.component<C>("Velk_GameController")
        .field("PreviousScene", &C::PreviousScene)
        .field("NextScene", &C::NextScene)
        .field("Players", &C::Players)
        .field("Game_Elements", &C::Game_Elements)
        .field("SFX_Elements", &C::SFX_Elements)
        .field("PlayableLevels", &C::PlayableLevels)
        .field("Levels", &C::Levels)
        .field("GameWinDelay", &C::GameWinDelay)
        .field("GameLooseDelay", &C::GameLooseDelay)
        .field("SequenceID", &C::SequenceID)
        .field("instructionBox", &C::instructionBox)
        .field("instructionBox1", &C::instructionBox1)
        .field("driver1", &C::driver1)
        .field("driver2", &C::driver2)
        .field("forwardInput", &C::forwardInput)
        .field("slider", &C::slider)
        .field("okBtn", &C::okBtn)
        .field("instructionBtn", &C::instructionBtn)
        .field("PlayerMain", &C::PlayerMain)
        .field("AudioSource_Parent", &C::AudioSource_Parent)
        .field("FX_AudioSource", &C::FX_AudioSource)
        .field("Current", &C::Current)
        .field("FinishCount", &C::FinishCount)
        .field("isTimerEnabled", &C::isTimerEnabled)
        .field("Rewardamount", &C::Rewardamount)
        .field("TimerPaused", &C::TimerPaused)
        .field("storyImage", &C::storyImage)
        .field("mInstruction", &C::mInstruction)
        .field("instructionSound", &C::instructionSound)
        .field("Drive_Component", &C::Drive_Component)
        .field("Mobile_Component", &C::Mobile_Component)
        .field("Tycoon", &C::Tycoon)
        .field("Plane", &C::Plane)
        .field("StartLevel", &C::StartLevel)
        .field("ObjectivesLeft", &C::ObjectivesLeft)
        .field("LevelTime", &C::LevelTime)
        .field("reward", &C::reward)
        .field("TimePerct", &C::TimePerct)
        .op("InitializeGame", &C::InitializeGame)
        .op("InitializeLevel", &C::InitializeLevel)
        .op("ActivateLevel", &C::ActivateLevel)
        .op("ActivateFinishPoint", &C::ActivateFinishPoint)
        .op("SpawnPlayer", &C::SpawnPlayer)
        .op("PlaneForward", &C::PlaneForward)
        .op("OnLevelCheck", &C::OnLevelCheck)
        .op("GameTimer", &C::GameTimer)
        .op("GiveRewards", &C::GiveRewards)
        .op("CalculateRewardAmount", &C::CalculateRewardAmount)
        .op("DisableAudio", &C::DisableAudio)
        .op("UpdateLevel", &C::UpdateLevel)
        .op("ShowInstruction1", &C::ShowInstruction1)
        .op("StoryOkBtn", &C::StoryOkBtn)
        .op("ShowInstruction", &C::ShowInstruction)
        .op("HideInstructionBox", &C::HideInstructionBox)
        .op("PauseGame", &C::PauseGame)
        .op("ResumeGame", &C::ResumeGame)
        .op("RetryLevel", &C::RetryLevel)
        .op("NextLevel", &C::NextLevel)
        .op("MainMenu", &C::MainMenu)
        .op("Resuiiection", &C::Resuiiection)
        .op("ShowAds", &C::ShowAds)
        // Routine operations start their routine on the controller.
        .op("OnLevelStatus", &C::OnLevelStatus)
        .op("Typer", &C::Typer)
        .op("InstructionDelay", &C::InstructionDelay);
}
