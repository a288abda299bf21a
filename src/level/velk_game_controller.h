#pragma once
// The gameplay scene's level controller. One scene holds every level; this component, on the
// object tagged "GameController", turns it into the level that GameManager asks for, follows
// the objectives, runs the countdown, settles the outcome and serves the in-level buttons.
// Mission components find it as the first Velk_GameController of the scene and use its
// fields directly.
#include <string>
#include <vector>

#include "flight/throttle_source.h"
#include "level/play_mode.h"
#include "platform/core/audio.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "state/game_data.h"
#include "state/game_manager.h"

namespace te {
class Minimap;
}  // namespace te
class Levels_Script;

class Velk_GameController : public te::Component, public LevelCheckTarget, public ThrottleSource {
  public:
    static void register_type(te::Registry& registry);
    Scenes PreviousScene = Scenes::None;  // loaded by MainMenu
    Scenes NextScene = Scenes::None;      // loaded by NextLevel
    // Spawn candidates; slot 0 is the controlled object, which the minimap follows.
    std::vector<te::Ref<te::SceneObject>> Players;
    Game_Dialogues Game_Elements;
    SFX_Objects SFX_Elements;
    int PlayableLevels = 8;          // the last one shows the final panel and unlocks nothing
    std::vector<Level_Data> Levels;  // entry n-1 is level n
    float GameWinDelay = 0;          // seconds before the completion panel
    float GameLooseDelay = 0;        // seconds before the failure panel
    int SequenceID = 0;
    te::Ref<te::SceneObject> instructionBox;
    te::Ref<te::SceneObject> instructionBox1;  // carries the Text the story is typed into
    te::Ref<te::SceneObject> driver1;
    te::Ref<te::SceneObject> driver2;
    // Throttle taken from the throttle slider; the plane's flight controller reads it.
    float forwardInput = 0;
    te::Ref<te::SceneObject> slider;
    te::Ref<te::SceneObject> okBtn;
    te::Ref<te::SceneObject> instructionBtn;
    te::Ref<te::SceneObject> PlayerMain;
    te::Ref<te::SceneObject> AudioSource_Parent;
    te::Ref<te::SceneObject> FX_AudioSource;
    int Current = 0;  // the level being played
    int FinishCount = 0;
    bool isTimerEnabled = false;
    int Rewardamount = 0;
    bool TimerPaused = false;
    te::Ref<te::SceneObject> storyImage;
    std::string mInstruction;
    te::Ref<te::AudioSource> instructionSound;
    te::Ref<te::SceneObject> Drive_Component;   // driving controls and the car camera
    te::Ref<te::SceneObject> Mobile_Component;  // walking and plane cameras
    te::Ref<te::SceneObject> Tycoon;
    te::Ref<te::SceneObject> Plane;
    int StartLevel = 1;
    int ObjectivesLeft = 0;
    float LevelTime = 0;  // seconds left
    int reward = 0;
    float TimePerct = 0;

    // --- start-up and activation
    void on_start() override;
    void on_frame() override;  // the minimap follows the controlled object
    void InitializeGame();
    void InitializeLevel();
    void InitializeAudio(te::SceneObject* obj, const std::string& name);
    void ActivateLevel();
    void ActivateFinishPoint();
    void SpawnPlayer();
    void PlaneForward(float Input);

    // --- objectives, countdown and outcome
    void OnLevelCheck() override;
    void SetTimerPaused(bool paused) override { TimerPaused = paused; }
    // ThrottleSource: the plane reads the slider's throttle.
    float Throttle() const override { return forwardInput; }
    void GameTimer();
    te::Routine OnLevelStatus();
    void GiveRewards();
    int CalculateRewardAmount(int index);
    void DisableAudio();
    void UpdateLevel();

    // --- story and instruction prompts
    void ShowInstruction1();
    te::Routine Typer();
    void StoryOkBtn();
    void ShowInstruction();
    te::Routine InstructionDelay();
    void HideInstructionBox();

    // --- in-level commands
    void PauseGame();
    void ResumeGame();
    void RetryLevel();
    void NextLevel();
    void MainMenu();
    void Resuiiection();
    void ShowAds(int id);

    // What the rewards of this level came to, slot by slot, for the completion panel to show;
    // the level flow does not add them anywhere.
    struct GivenReward {
        RewardTypes type;
        int amount;
    };
    const std::vector<GivenReward>& GivenRewards() const { return givenRewards_; }

  private:
    Level_Data* LevelRecord();
    int ObjectiveCount();
    void Revive();
    void StartOutcome(bool lost);
    void AdvanceFinishPoints();
    void PerLevelSetUp();
    void PlayOnce(const std::string& clip, const char* field);
    void StartCountdown();
    // While the story is up nobody moves: holds (or gives back) the controls and movers.
    void HoldControls(bool hold);

    // The shared play-mode steps, reporting through this controller.
    PlayMode Play() { return PlayMode(scene(), *this, report_); }
    void SetActive(const te::Ref<te::SceneObject>& object, bool on, const char* field) {
        SetActiveField(report_, object, on, field);
    }
    te::Minimap* Map();

    te::RoutineId typer_;
    bool storyOpen_ = false;
    // The level has been activated: before that no report of a completion or a loss counts.
    bool activated_ = false;
    std::vector<te::Ref<te::Component>> held_;  // what the story holds still
    std::vector<GivenReward> givenRewards_;
    // Objectives left when the loss was reported; a revival goes back to it.
    int objectivesAtLoss_ = -1;
    std::vector<te::RoutineId> failRoutines_;
    ReportOnce report_;
    te::Ref<te::Minimap> map_;  // looked up once: the per-frame update needs it every frame
};
