#include "level/velk_game_controller.h"

#include <cmath>
#include <limits>
#include <string>

#include "flight/follow_camera.h"
#include "flight/plane_camera_smooth_follow.h"
#include "host/send_msg_android_util.h"
#include "level/level_stats.h"
#include "missions/levels_script.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/ui.h"
#include "platform/packages/minimap.h"
#include "platform/packages/vehicle.h"
#include "platform/physics/physics.h"
#include "state/save_data.h"
#include "state/save_load.h"

namespace {

constexpr const char* kLost = "Loose";
constexpr te::Color kTimerYellow{1, 0.9215686f, 0.01568628f, 1};
constexpr te::Color kTimerRed{1, 0, 0, 1};

bool IsLost() {
    return GameManager::Instance().GameStatus == kLost;
}

// "{0:00}" of a whole number: at least two digits, the sign in front ("-01").
std::string TwoDigits(int value) {
    const long long v = value;
    const long long magnitude = v < 0 ? -v : v;
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

// Truncation toward zero that stays defined for values no int can hold.
int TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The UTF-8 text split into the pieces that appear one 16-bit unit at a time: a character
// outside the basic plane takes two units, so it shows on the second of two steps.
std::vector<std::string> TypingSteps(const std::string& text) {
    std::vector<std::string> steps;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
        }
        bool whole = i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k) {
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        if (!whole || lead >= 0xF5 || (lead >= 0x80 && lead < 0xC2)) length = 1;
        if (length == 4) steps.emplace_back();  // the first half of the pair adds nothing yet
        steps.push_back(text.substr(i, length));
        i += length;
    }
    return steps;
}

template <class Fn>
void ToHost(Fn&& send) {
    if (SendMsgAndroidUtil* host = SendMsgAndroidUtil::Instance()) send(*host);
}

}  // namespace

// ------------------------------------------------------------------ start-up

void Velk_GameController::on_start() {
    GameManager& game = GameManager::Instance();
    game.GameStatus.clear();
    // A revive placement left by an earlier level would move objects of another scene.
    game.action.reset();
    engine().time().set_scale(1);
    engine().audio().set_paused(false);

    SetActive(Drive_Component, false, "Drive_Component");
    SetActive(Tycoon, false, "Tycoon");
    SetVehicleEnabled("Car2", false, true);
    SetKinematic("Player", true);
    SetOverlay("Plane_Ctrl", false);
    SetOverlay("Mobile_Ctrl", false);
    SetPlaneSound(false);
    SetActive(driver1, false, "driver1");
    SetActive(driver2, false, "driver2");

    Current = game.CurrentLevel;
    StartLevel = game.CurrentLevel;
    const Level_Data* level = LevelRecord();
    isTimerEnabled = level != nullptr && level->isTimeBased;
    SetActive(Game_Elements.Timer, isTimerEnabled, "Game_Elements.Timer");

    if (!game.Initialized) InitializeGame();
    InitializeLevel();
    InitializeAudio(nullptr, "FX_AudioSource");

    if (game.CurrentLevel == 1) {
        SetActive(storyImage, true, "storyImage");
        ShowInstruction1();
    } else {
        ActivateLevel();
    }
    if (ObjectiveCount() >= 1) ActivateFinishPoint();
    PerLevelSetUp();
    SpawnPlayer();
    if (isTimerEnabled) StartCountdown();
}

void Velk_GameController::PerLevelSetUp() {
    const int level = GameManager::Instance().CurrentLevel;
    const int left = GameManager::Instance().Objectives;
    if (level == 1) {
        SetActive(Tycoon, true, "Tycoon");
        SetControlled("Tycoon");
        SetActive(Mobile_Component, true, "Mobile_Component");
        SetOverlay("Mobile_Ctrl", true);
        SetControlled("Tycoon");
    }
    if (level == 2) {
        SetActive(driver1, true, "driver1");
        SetControlled("Car1");
        SetActive(Drive_Component, true, "Drive_Component");
        SetControlled("Car1");
    }
    if (level == 3) {
        SetControlled("Car1");
        SetActive(Drive_Component, true, "Drive_Component");
        SetMinimapTarget("Car1");
    }
    if (level == 4 || level == 6) {
        SetActive(Mobile_Component, true, "Mobile_Component");
        if (Levels_Script* people = People()) {
            people->GetActivePerson();
            people->ActivateLevelPerson();
        }
        if (level == 6) PlaceTagged("Car2", {86.38895f, 162.5191f, 5644.938f}, {0, -45, 0});
        SetControlled("Person");
        SetOverlay("Mobile_Ctrl", true);
        SetFollowTarget("Person");
        if (te::SceneObject* person = Tagged("Person")) person->set_tag("Car1");
        SetMinimapTarget("Car1");
        if (left == 1) {
            SetControlled("StandingMan");
            SetFollowTarget("StandingMan");
        }
    }
    if (level == 5) {
        SetActive(Plane, true, "Plane");
        SetPlaneSound(true);
        SetActive(Mobile_Component, true, "Mobile_Component");
        SetControlled("Player");
        te::SceneObject* rig = Mobile_Component.get();
        if (auto* follow = rig ? rig->get_component_in_children<FollowCamera>() : nullptr) {
            follow->set_enabled(false);
        } else {
            Report("FollowCamera on Mobile_Component has not been assigned");
        }
        if (auto* chase =
                rig ? rig->get_component_in_children<PlaneCameraSmoothFollow>() : nullptr) {
            chase->set_enabled(true);
        } else {
            Report("PlaneCameraSmoothFollow on Mobile_Component has not been assigned");
        }
        SetKinematic("Player", false);
        if (auto* camera = rig ? rig->get_component_in_children<te::Camera>() : nullptr) {
            camera->far_clip = 2500;
            camera->near_clip = 5;
        } else {
            Report("Camera on Mobile_Component has not been assigned");
        }
        SetOverlay("Plane_Ctrl", true);
        SetOverlay("Mobile_Ctrl", false);
    }
    if (level == 7) {
        SetOverlay("Plane_Ctrl", false);
        SetOverlay("Mobile_Ctrl", false);
        SetActive(Drive_Component, true, "Drive_Component");
        PlaceTagged("Car1", {-53.44226f, 162.525f, 5663.34f}, {0.012f, 2.319f, 0.009000001f});
        SetControlled("Car2");
        SetVehicleEnabled("Car1", false, true);
        SetVehicleEnabled("Car2", true, false);
        DriveCameraFollows("Car2");
    }
    if (level == 8 && left == 2) {
        SetActive(driver1, true, "driver1");
        SetActive(Drive_Component, true, "Drive_Component");
        SetOverlay("Plane_Ctrl", false);
        SetOverlay("Mobile_Ctrl", false);
        SetMinimapTarget("Car2");
        SetControlled("Car1");
        DriveCameraFollows("Car1");
    }
}

void Velk_GameController::InitializeGame() {
    Velk_SaveLoad::InitializeProgress();
}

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
                te::log_warning("Please write insctruction for Level->" +
                                std::to_string(GameManager::Instance().CurrentLevel) +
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

void Velk_GameController::InitializeAudio(te::SceneObject* /*obj*/, const std::string& name) {
    te::SceneObject* parent = scene().find("SFXController");
    AudioSource_Parent = parent;
    if (parent == nullptr) {
        // The outcome sounds still get a source, at the scene's root.
        Report("No object named \"SFXController\" has been assigned");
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

void Velk_GameController::ActivateLevel() {
    Level_Data* level = LevelRecord();
    if (level == nullptr) {
        // Nothing to play: no objectives and no time.
        GameManager::Instance().Objectives = 0;
        ObjectivesLeft = 0;
        LevelTime = 0;
        return;
    }
    if (te::SceneObject* root = level->LevelObject.get()) {
        root->set_active(true);
    } else {
        Report("LevelObject of Level->" + std::to_string(Current) + " has not been assigned");
    }
    const int count = static_cast<int>(level->Objectives.size());
    GameManager::Instance().Objectives = count;
    ObjectivesLeft = count;
    LevelTime = static_cast<float>(level->Minutes * 60 + level->Seconds);
}

void Velk_GameController::ActivateFinishPoint() {
    Level_Data* level = LevelRecord();
    const int n = level ? static_cast<int>(level->Objectives.size()) : 0;
    const int k = FinishCount;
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
    if (Levels_Script* people = People()) people->GetActivePerson();
}

void Velk_GameController::SpawnPlayer() {
    const int p = GameManager::Instance().CurrentPlayer;
    if (Players.empty()) return;  // reported by InitializeLevel
    te::SceneObject* player =
        p >= 0 && static_cast<size_t>(p) < Players.size() ? Players[p].get() : nullptr;
    if (player == nullptr) {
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
            Report("SpawnPoint of Level->" + std::to_string(Current) + " has not been assigned");
        return;
    }
    player->transform().set_position(spawn->transform().position());
    player->transform().set_rotation(spawn->transform().rotation());
}

void Velk_GameController::PlaneForward(float /*Input*/) {
    te::SceneObject* holder = slider.get();
    te::Slider* widget = holder ? holder->get_component<te::Slider>() : nullptr;
    if (widget == nullptr) {
        Report("slider has not been assigned");
        return;
    }
    forwardInput = widget->value();
}

void Velk_GameController::on_frame() {
    te::Minimap* map = Map();
    if (map == nullptr) return;
    if (Players.empty()) {
        Report("No Players for the minimap have been assigned");
        return;
    }
    map->set_target(Players[0].get());
}

// ------------------------------------------------------------------ objectives and outcome

void Velk_GameController::OnLevelCheck() {
    const int c = GameManager::Instance().Objectives;
    const bool lost = IsLost();
    ObjectivesLeft = c;
    if (lost) objectivesAtLoss_ = c;
    if (c >= 1 && !lost) {
        AdvanceFinishPoints();
        return;
    }
    if (c == 0) {
        AdvanceFinishPoints();
        const Level_Data* level = LevelRecord();
        if (level != nullptr && level->GiveReward) GiveRewards();
        DisableAudio();
        PlayOnce(SFX_Elements.LevelCompleteSFX, "SFX_Elements.LevelCompleteSFX");
        StartOutcome(lost);
        return;
    }
    if (lost) {
        DisableAudio();
        PlayOnce(SFX_Elements.LevelFailedSFX, "SFX_Elements.LevelFailedSFX");
        StartOutcome(lost);
    }
}

void Velk_GameController::AdvanceFinishPoints() {
    if (ObjectiveCount() >= 1) {
        ActivateFinishPoint();
    } else {
        te::log_warning("No Objectives have been defined in the inspector !");
    }
}

void Velk_GameController::StartOutcome(bool lost) {
    const te::RoutineId id = start_routine(OnLevelStatus());
    // A revival must not be overtaken by a failure panel still on its way.
    if (lost && routine_running(id)) failRoutines_.push_back(id);
}

te::Routine Velk_GameController::OnLevelStatus() {
    cancel_invokes();
    SetActive(SFX_Elements.CountDown, false, "SFX_Elements.CountDown");
    if (IsLost()) {
        co_await te::wait(GameLooseDelay);
        SetActive(Game_Elements.LevelFailed, true, "Game_Elements.LevelFailed");
        ToHost([](SendMsgAndroidUtil& h) { h.ClickOpenUIBtn("OpenFailPanel", true); });
        engine().time().set_scale(0);
        co_return;
    }
    UpdateLevel();
    co_await te::wait(GameWinDelay);
    if (Current == PlayableLevels) {
        SetActive(Game_Elements.FinalComplete, true, "Game_Elements.FinalComplete");
        ToHost([](SendMsgAndroidUtil& h) { h.ClickOpenUIBtn("OpenFinalCompletePanel", true); });
    } else {
        SetActive(Game_Elements.LevelComplete, true, "Game_Elements.LevelComplete");
        ToHost([](SendMsgAndroidUtil& h) { h.ClickOpenUIBtn("OpenLevelCompletePanel", true); });
    }
    engine().time().set_scale(0);
}

void Velk_GameController::UpdateLevel() {
    SaveData* progress = SaveData::Instance.get();
    if (progress == nullptr) {
        Report("No progress record has been loaded", true);
        return;
    }
    if (Current == progress->Level && Current < PlayableLevels) {
        progress->Level = progress->Level + 1;
        Velk_SaveLoad::SaveProgress();
    }
}

void Velk_GameController::GameTimer() {
    if (TimerPaused) return;
    const int left = GameManager::Instance().Objectives;
    const bool lost = IsLost();
    if (LevelTime >= 0 && !lost && left >= 1) LevelTime = LevelTime - 1;

    const int t = TruncateToInt(LevelTime);
    te::Text* text = Game_Elements.Timer_txt.get();
    if (text != nullptr) {
        text->text = TwoDigits(t / 60) + ":" + TwoDigits(t % 60);
        text->color = kTimerYellow;
    } else {
        Report("Game_Elements.Timer_txt has not been assigned");
    }
    if (LevelTime > 0 && LevelTime <= 15) {
        if (text != nullptr) text->color = kTimerRed;
        SetActive(SFX_Elements.CountDown, true, "SFX_Elements.CountDown");
        if (left <= 0) SetActive(SFX_Elements.CountDown, false, "SFX_Elements.CountDown");
    } else if (LevelTime == 0 && !lost && left >= 1) {
        SetActive(SFX_Elements.CountDown, false, "SFX_Elements.CountDown");
        GameManager::Instance().GameLoose();
    }
}

void Velk_GameController::GiveRewards() {
    const Level_Data* level = LevelRecord();
    if (level == nullptr) return;
    const size_t band = static_cast<size_t>(Current - 1);
    if (Current < 1 || band >= level->RewardLevels.size()) {
        te::log_error("No reward band for Level->" + std::to_string(Current) +
                      " has been defined in the inspector !");
        return;
    }
    const std::vector<Reward_Info>& slots = level->RewardLevels[band].RewardInfo;
    if (slots.empty()) {
        te::log_error("No rewards have been defined in the inspector !");
        return;
    }
    for (size_t k = 0; k < slots.size(); ++k) {
        const RewardTypes type = slots[k].RewardType;
        if (type != RewardTypes::Coins && type != RewardTypes::Other) continue;
        const int amount = CalculateRewardAmount(static_cast<int>(k));
        Rewardamount = amount;
        te::log_info("Reward # " + std::to_string(k) + "-> " + std::to_string(amount) + " " +
                     reward_type_name(type));
    }
}

int Velk_GameController::CalculateRewardAmount(int index) {
    const Level_Data* level = LevelRecord();
    if (level == nullptr) return reward;
    const float total = static_cast<float>(level->Minutes * 60 + level->Seconds);
    // A level without a time has used none of it.
    TimePerct = total > 0 ? LevelTime / total * 100 : 100;
    for (size_t i = 0; i < level->RewardLevels.size(); ++i) {
        const Reward_Data& band = level->RewardLevels[i];
        const int p = TruncateToInt(TimePerct);
        if (band.MinTime <= p && p <= band.MaxTime) {
            if (index < 0 || static_cast<size_t>(index) >= band.RewardInfo.size()) {
                Report("Reward # " + std::to_string(index) + " of reward band->" +
                           std::to_string(i + 1) + " has not been defined",
                       true);
                continue;
            }
            reward = band.RewardInfo[static_cast<size_t>(index)].RewardAmount;
        }
    }
    return reward;
}

void Velk_GameController::DisableAudio() {
    for (const auto& music : SFX_Elements.BGMusicLoops) {
        if (te::SceneObject* loop = music.get()) loop->set_active(false);
    }
}

void Velk_GameController::PlayOnce(const std::string& clip, const char* field) {
    if (clip.empty()) {
        Report(std::string(field) + " has not been assigned");
        return;
    }
    te::SceneObject* holder = FX_AudioSource.get();
    te::AudioSource* source = holder ? holder->get_component<te::AudioSource>() : nullptr;
    if (source == nullptr) {
        Report("FX_AudioSource has not been assigned");
        return;
    }
    source->play_one_shot(clip);
}

void Velk_GameController::StartCountdown() {
    cancel_invokes();  // never two countdowns at once
    invoke_repeating([this] { GameTimer(); }, 0, 1);
}

// ------------------------------------------------------------------ prompts

void Velk_GameController::ShowInstruction1() {
    storyOpen_ = true;
    if (LevelStats* stats = scene().first_component<LevelStats>()) {
        mInstruction = stats->levelInstructions;
    } else {
        Report("No LevelStats has been assigned");
    }
    typer_ = start_routine(Typer());
}

te::Routine Velk_GameController::Typer() {
    co_await te::wait(0.05);
    for (const std::string& piece : TypingSteps(mInstruction)) {
        te::SceneObject* box = instructionBox1.get();
        if (te::Text* display = box ? box->get_component<te::Text>() : nullptr) {
            display->text += piece;
        } else {
            Report("instructionBox1 with a Text has not been assigned");
        }
        if (te::AudioSource* sound = instructionSound.get()) {
            sound->stop();
            sound->play();
        }
        co_await te::wait(0.05);
    }
    if (te::AudioSource* sound = instructionSound.get()) sound->stop();
    co_await te::wait(3.0);
    SetActive(okBtn, true, "okBtn");
}

void Velk_GameController::StoryOkBtn() {
    // Only the open story starts the level: a second press would reset the objectives.
    if (!storyOpen_) return;
    storyOpen_ = false;
    stop_routine(typer_);
    if (te::AudioSource* sound = instructionSound.get()) sound->stop();
    SetActive(storyImage, false, "storyImage");
    ActivateLevel();
    ToHost([](SendMsgAndroidUtil& h) { h.ClickOpenUIBtn("StoryPanel", false); });
}

void Velk_GameController::ShowInstruction() {
    const Level_Data* level = LevelRecord();
    const int k = FinishCount;
    if (level == nullptr || k < 0 || static_cast<size_t>(k) >= level->Objectives.size()) return;
    SetActive(instructionBox, true, "instructionBox");
    if (te::Text* text = Game_Elements.InstructionText.get()) {
        text->text = level->Objectives[static_cast<size_t>(k)].Instruction;
    } else {
        Report("Game_Elements.InstructionText has not been assigned");
    }
    FinishCount = k + 1;
    start_routine(InstructionDelay());
}

te::Routine Velk_GameController::InstructionDelay() {
    co_await te::wait(2.5);
    SetActive(instructionBtn, true, "instructionBtn");
}

void Velk_GameController::HideInstructionBox() {
    SetActive(instructionBox, false, "instructionBox");
    ToHost([](SendMsgAndroidUtil& h) { h.ClickOpenUIBtn("InstructionBoxPanel", false); });
}

// ------------------------------------------------------------------ commands

void Velk_GameController::PauseGame() {
    engine().time().set_scale(0);
    engine().audio().set_paused(true);
    ToHost([](SendMsgAndroidUtil& h) { h.ClickPauseBtn(true); });
}

void Velk_GameController::ResumeGame() {
    engine().time().set_scale(1);
    engine().audio().set_paused(false);
    ToHost([](SendMsgAndroidUtil& h) { h.ClickPauseBtn(false); });
}

void Velk_GameController::RetryLevel() {
    SetActive(Game_Elements.LoadingScreen, true, "Game_Elements.LoadingScreen");
    if (scene().build_index() >= 0) {
        engine().load_scene(scene().build_index());
    } else {
        // A scene that is not in the build list can still be reloaded by its name.
        engine().load_scene(scene().name());
    }
    ToHost([](SendMsgAndroidUtil& h) { h.ClickRestartGameBtn(); });
}

void Velk_GameController::NextLevel() {
    if (Current != PlayableLevels) {
        if (NextScene == Scenes::None) {
            // Raising the level without a scene to build it would skip a level later on.
            Report("NextScene has not been assigned", true);
        } else {
            GameManager::Instance().CurrentLevel = GameManager::Instance().CurrentLevel + 1;
            SetActive(Game_Elements.LoadingScreen, true, "Game_Elements.LoadingScreen");
            engine().load_scene(scene_name(NextScene));
        }
    }
    ToHost([](SendMsgAndroidUtil& h) { h.ClickSelectBtn("NextLevel"); });
}

void Velk_GameController::MainMenu() {
    SetActive(Game_Elements.LoadingScreen, true, "Game_Elements.LoadingScreen");
    if (PreviousScene == Scenes::None) {
        Report("PreviousScene has not been assigned", true);
    } else {
        engine().load_scene(scene_name(PreviousScene));
    }
    ToHost([](SendMsgAndroidUtil& h) { h.ClickHomeBtn(); });
}

void Velk_GameController::Resuiiection() {
    // The callback is tied to this controller: an answer after the scene is gone is dropped.
    ToHost([this](SendMsgAndroidUtil& h) {
        h.ClickWatchAdBtn("ResurrectionCharacter", *this, [this] { Revive(); });
    });
}

void Velk_GameController::Revive() {
    // Only a lost level comes back; a repeated answer must not hand out the time again.
    if (!IsLost()) return;
    GameManager& game = GameManager::Instance();
    engine().time().set_scale(1);
    for (te::RoutineId id : failRoutines_)
        stop_routine(id);
    failRoutines_.clear();
    SetActive(Game_Elements.LevelFailed, false, "Game_Elements.LevelFailed");
    game.GameStatus.clear();
    ActivateLevel();
    // The finish points stay where they were, so the count goes back to match them.
    if (objectivesAtLoss_ >= 0) {
        game.Objectives = objectivesAtLoss_;
        ObjectivesLeft = objectivesAtLoss_;
    }
    if (isTimerEnabled) StartCountdown();
    if (game.action) game.action();
}

void Velk_GameController::ShowAds(int /*id*/) {}

// ------------------------------------------------------------------ helpers

Level_Data* Velk_GameController::LevelRecord() {
    if (Current >= 1 && static_cast<size_t>(Current) <= Levels.size()) return &Levels[Current - 1];
    Report("Level->" + std::to_string(Current) + " has not been defined", true);
    return nullptr;
}

int Velk_GameController::ObjectiveCount() {
    const Level_Data* level = LevelRecord();
    return level ? static_cast<int>(level->Objectives.size()) : 0;
}

void Velk_GameController::Report(const std::string& what, bool error) {
    // Once per controller: per-frame and per-tick steps would flood the log.
    if (!reported_.insert(what).second) return;
    const std::string line = what + " in the inspector !";
    if (error) {
        te::log_error(line);
    } else {
        te::log_warning(line);
    }
}

te::SceneObject* Velk_GameController::Tagged(const char* tag) {
    te::SceneObject* found = scene().find_with_tag(tag);
    if (found == nullptr) {
        Report(std::string("No active object tagged \"") + tag + "\" has been assigned");
    }
    return found;
}

void Velk_GameController::SetActive(const te::Ref<te::SceneObject>& object, bool on,
                                    const char* field) {
    if (te::SceneObject* o = object.get()) {
        o->set_active(on);
    } else {
        Report(std::string(field) + " has not been assigned");
    }
}

void Velk_GameController::SetControlled(const char* tag) {
    te::SceneObject* found = Tagged(tag);
    if (found == nullptr || Players.empty()) return;  // an empty Players is reported at start
    Players[0] = found;
}

void Velk_GameController::SetOverlay(const char* tag, bool on) {
    te::SceneObject* overlay = Tagged(tag);
    if (overlay == nullptr) return;
    if (auto* canvas = overlay->get_component<te::Canvas>()) {
        canvas->set_enabled(on);
    } else {
        Report(std::string("Canvas on \"") + tag + "\" has not been assigned");
    }
}

void Velk_GameController::SetFollowTarget(const char* tag) {
    te::SceneObject* rig = Mobile_Component.get();
    auto* follow = rig ? rig->get_component_in_children<FollowCamera>() : nullptr;
    if (follow == nullptr) {
        Report("FollowCamera on Mobile_Component has not been assigned");
        return;
    }
    if (te::SceneObject* target = Tagged(tag)) follow->target = target;
}

te::Minimap* Velk_GameController::Map() {
    if (te::Minimap* cached = map_.get()) return cached;
    te::Minimap* map = scene().first_component<te::Minimap>();
    if (map == nullptr) Report("No Minimap has been assigned");
    map_ = map;
    return map;
}

void Velk_GameController::SetMinimapTarget(const char* tag) {
    te::SceneObject* target = Tagged(tag);
    if (target == nullptr) return;
    if (te::Minimap* map = Map()) map->set_target(target);
}

void Velk_GameController::SetVehicleEnabled(const char* tag, bool on, bool in_children) {
    te::SceneObject* car = Tagged(tag);
    if (car == nullptr) return;
    auto* controller = in_children ? car->get_component_in_children<te::VehicleController>()
                                   : car->get_component<te::VehicleController>();
    if (controller == nullptr) {
        Report(std::string("VehicleController on \"") + tag + "\" has not been assigned");
        return;
    }
    controller->set_enabled(on);
}

void Velk_GameController::SetKinematic(const char* tag, bool on) {
    te::SceneObject* body_object = Tagged(tag);
    if (body_object == nullptr) return;
    if (auto* body = body_object->get_component<te::RigidBody>()) {
        body->set_kinematic(on);
    } else {
        Report(std::string("RigidBody on \"") + tag + "\" has not been assigned");
    }
}

void Velk_GameController::DriveCameraFollows(const char* tag) {
    te::SceneObject* rig = Drive_Component.get();
    auto* camera = rig ? rig->get_component_in_children<te::VehicleCamera>() : nullptr;
    if (camera == nullptr) {
        Report("VehicleCamera on Drive_Component has not been assigned");
        return;
    }
    if (te::SceneObject* car = Tagged(tag)) camera->follow(*car);
}

void Velk_GameController::PlaceTagged(const char* tag, const te::Vec3& position,
                                      const te::Vec3& euler) {
    if (te::SceneObject* o = Tagged(tag)) {
        o->transform().set_position(position);
        o->transform().set_euler_angles(euler);
    }
}

void Velk_GameController::SetPlaneSound(bool on) {
    te::SceneObject* plane = Plane.get();
    if (plane == nullptr) {
        Report("Plane has not been assigned");
        return;
    }
    if (auto* sound = plane->get_component_in_children<te::AudioSource>(true)) {
        sound->set_enabled(on);
    } else {
        Report("AudioSource on Plane has not been assigned");
    }
}

Levels_Script* Velk_GameController::People() {
    Levels_Script* people = scene().first_component<Levels_Script>();
    if (people == nullptr) Report("No Levels_Script has been assigned");
    return people;
}
