/*
 * Forwards progress and timer reports to the level controller of the engine's current scene. A
 * progress report first changes the shared state, then finds the controller by tag and runs its
 * check, so the check sees the new values. Timer reports change nothing here. The controller is
 * looked up afresh on each call and not kept, so no pointer into an old scene is left behind.
 */
#include "state/game_manager.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

GameManager& GameManager::Instance(te::Engine& engine) {
    return engine.state<GameManager>();
}

// Null means the report goes no further; the warning has already been logged here, so callers only
// test the pointer.
LevelCheckTarget* GameManager::FindLevelController(const char* operation) const {
    te::SceneObject* controller = engine_->scene().find_with_tag("GameController");
    if (controller == nullptr) {
        te::log_warning(std::string("GameManager.") + operation +
                        ": no active object tagged \"GameController\" in the scene");
        return nullptr;
    }
    auto* target = controller->get_component<LevelCheckTarget>();
    if (target == nullptr) {
        te::log_warning(std::string("GameManager.") + operation + ": object \"" +
                        controller->name() +
                        "\" tagged \"GameController\" has no level controller");
    }
    return target;
}

void GameManager::TaskComplete() {
    // Lowered before the lookup, so the count drops even when no controller is found.
    --Objectives;
    if (LevelCheckTarget* target = FindLevelController("TaskComplete")) {
        target->OnLevelCheck();
    }
}

void GameManager::GameLoose() {
    GameStatus = "Loose";
    if (LevelCheckTarget* target = FindLevelController("GameLoose")) {
        target->OnLevelCheck();
    }
}

void GameManager::PauseTimer() {
    if (LevelCheckTarget* target = FindLevelController("PauseTimer")) {
        target->SetTimerPaused(true);
    }
}

void GameManager::ResumeTimer() {
    if (LevelCheckTarget* target = FindLevelController("ResumeTimer")) {
        target->SetTimerPaused(false);
    }
}

void VelkDemo::register_type(te::Registry& registry) {
    registry.component<VelkDemo>("VelkDemo")
        .op("TaskComplete", &VelkDemo::TaskComplete)
        .op("GameLoose", &VelkDemo::GameLoose)
        .op("PauseTimer", &VelkDemo::PauseTimer)
        .op("ResumeTimer", &VelkDemo::ResumeTimer);
}
