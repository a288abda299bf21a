// The play state carried between scenes (level to build, vehicle to spawn, lost status,
// objectives left) and the one entry through which missions report progress.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/owned_callback.h"

// What the game state needs of the gameplay scene's level controller. The level
// controller derives from this; the game state finds it on the object tagged
// "GameController" without knowing the controller's own type.
class LevelCheckTarget {
  public:
    virtual ~LevelCheckTarget() = default;
    // Re-evaluates the level at once: next finish point, or the outcome.
    virtual void OnLevelCheck() = 0;
    // Stops or restarts the countdown.
    virtual void SetTimerPaused(bool paused) = 0;
};

class GameManager {
  public:
    // The process-wide instance, created with the defaults on first use.
    static GameManager& Instance();

    bool Initialized = false;  // progress file loaded in this process; never cleared
    int CurrentLevel = 1;      // counted from 1
    int CurrentPlayer = 0;     // index into the level controller's Players
    std::string GameStatus;    // "Loose" once the level is lost
    // Revive placement, run as the last step of a revival; bound to the scene component that
    // set it, so a later scene never calls into a scene that is gone.
    te::OwnedCallback<> action;
    int Objectives = 0;  // objectives left; not clamped, may go below zero
    int SessionStatus = 0;

    // One objective done: lowers Objectives, then runs the level check.
    void TaskComplete();
    // The level is lost: GameStatus "Loose", then the level check.
    void GameLoose();
    void PauseTimer();
    void ResumeTimer();
    void UpdateInventory() {}

  private:
    static LevelCheckTarget* FindLevelController(const char* operation);
};

// Scene buttons bound to these trigger the reports directly.
class VelkDemo : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    void TaskComplete() { GameManager::Instance().TaskComplete(); }
    void GameLoose() { GameManager::Instance().GameLoose(); }
    void PauseTimer() { GameManager::Instance().PauseTimer(); }
    void ResumeTimer() { GameManager::Instance().ResumeTimer(); }
};
