#include "level/velk_game_controller.h"

#include "level/velk_game_controller_internal.h"
#include "platform/core/audio.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

// The in-level buttons: pause, retry, next level, main menu and the revival after a video.

using velk_detail::IsLost;
using velk_detail::ToHost;

void Velk_GameController::PauseGame() {
    engine().time().set_scale(0);
    engine().audio().set_paused(true);
    ToHost(engine(), [](SendMsgAndroidUtil& h) { h.ClickPauseBtn(true); });
}

void Velk_GameController::ResumeGame() {
    engine().time().set_scale(1);
    engine().audio().set_paused(false);
    ToHost(engine(), [](SendMsgAndroidUtil& h) { h.ClickPauseBtn(false); });
}

void Velk_GameController::RetryLevel() {
    SetActive(Game_Elements.LoadingScreen, true, "Game_Elements.LoadingScreen");
    if (scene().build_index() >= 0) {
        engine().load_scene(scene().build_index());
    } else {
        // A scene that is not in the build list can still be reloaded by its name.
        engine().load_scene(scene().name());
    }
    ToHost(engine(), [](SendMsgAndroidUtil& h) { h.ClickRestartGameBtn(); });
}

void Velk_GameController::NextLevel() {
    if (Current != PlayableLevels) {
        if (NextScene == Scenes::None) {
            // Raising the level without a scene to build it would skip a level later on.
            report_("NextScene has not been assigned", true);
        } else {
            GameManager::Instance(engine()).CurrentLevel =
                GameManager::Instance(engine()).CurrentLevel + 1;
            SetActive(Game_Elements.LoadingScreen, true, "Game_Elements.LoadingScreen");
            engine().load_scene(scene_name(NextScene));
        }
    }
    ToHost(engine(), [](SendMsgAndroidUtil& h) { h.ClickSelectBtn("NextLevel"); });
}

void Velk_GameController::MainMenu() {
    SetActive(Game_Elements.LoadingScreen, true, "Game_Elements.LoadingScreen");
    if (PreviousScene == Scenes::None) {
        report_("PreviousScene has not been assigned", true);
    } else {
        engine().load_scene(scene_name(PreviousScene));
    }
    ToHost(engine(), [](SendMsgAndroidUtil& h) { h.ClickHomeBtn(); });
}

void Velk_GameController::Resuiiection() {
    // The callback is tied to this controller: an answer after the scene is gone is dropped.
    ToHost(engine(), [this](SendMsgAndroidUtil& h) {
        h.ClickWatchAdBtn("ResurrectionCharacter", *this, [this] { Revive(); });
    });
}

void Velk_GameController::Revive() {
    // Only a lost level comes back; a repeated answer must not hand out the time again.
    if (!IsLost(engine())) return;
    GameManager& game = GameManager::Instance(engine());
    engine().time().set_scale(1);
    for (te::RoutineId id : failRoutines_)
        stop_routine(id);
    failRoutines_.clear();
    SetActive(Game_Elements.LevelFailed, false, "Game_Elements.LevelFailed");
    game.GameStatus.clear();
    ActivateLevel();
    // The finish points stay where they were, so the count goes back to match them: the
    // live finish point is objective FinishCount - 1. A completion that came in while the
    // loss was pending lowered the count without moving the finish point on.
    const int total = ObjectiveCount();
    if (total >= 1 && FinishCount >= 1 && FinishCount <= total) {
        game.Objectives = total - (FinishCount - 1);
        ObjectivesLeft = game.Objectives;
    } else if (objectivesAtLoss_ >= 0) {
        game.Objectives = objectivesAtLoss_;
        ObjectivesLeft = objectivesAtLoss_;
    }
    if (isTimerEnabled) StartCountdown();
    if (game.action) game.action();
}

void Velk_GameController::ShowAds(int /*id*/) {}
