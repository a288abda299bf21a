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
    // The engine's instance: made with the defaults on the engine's first ask, it lives as
    // long as the engine and goes with it.
    static GameManager& Instance(te::Engine& engine);
    explicit GameManager(te::Engine& engine) : engine_(&engine) {}

    bool Initialized = false;  // progress file loaded by this engine; never cleared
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
    // The level controller of this engine's scene.
    LevelCheckTarget* FindLevelController(const char* operation) const;
    te::Engine* engine_;
};

// Scene buttons bound to these trigger the reports directly.
class VelkDemo : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    void TaskComplete() { GameManager::Instance(engine()).TaskComplete(); }
    void GameLoose() { GameManager::Instance(engine()).GameLoose(); }
    void PauseTimer() { GameManager::Instance(engine()).PauseTimer(); }
    void ResumeTimer() { GameManager::Instance(engine()).ResumeTimer(); }
};
