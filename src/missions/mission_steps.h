#pragma once
// What the mission components share: the level controller and its play-mode steps, the
// screen fader with a memory of the last request, and the body behind a collider.
#include <optional>

#include "level/play_mode.h"
#include "level/velk_game_controller.h"
#include "platform/core/component.h"
#include "platform/packages/fader.h"
#include "platform/physics/physics.h"

namespace te {
class VehicleController;
}

// The fader requests of one sequence. A sequence whose last request was a cover uncovers over
// 1 s when it ends (Finish), so a step that matches no case never leaves the screen covered.
class Fades {
  public:
    explicit Fades(te::Engine& engine) : engine_(&engine) {}
    void Cover(float seconds) {
        te::screen_fader(*engine_).cover(seconds);
        covered_ = true;
    }
    void Uncover(float seconds) {
        te::screen_fader(*engine_).uncover(seconds);
        covered_ = false;
    }
    void Finish() {
        if (covered_) Uncover(1);
    }

  private:
    te::Engine* engine_;
    bool covered_ = false;
};

// A mission component's way to the scene: the first Velk_GameController, the play-mode steps
// on it, and reports in the controller's words, once per component.
class MissionSteps {
  public:
    explicit MissionSteps(te::Component& owner) : owner_(owner) {}
    Velk_GameController* Controller();
    // Play-mode steps on the scene's controller; nullopt (reported) without one.
    std::optional<PlayMode> Play();
    te::SceneObject* Tagged(const char* tag);
    void SetActive(const te::Ref<te::SceneObject>& object, bool on, const char* field) {
        SetActiveField(report_, object, on, field);
    }
    // The controller's instruction text.
    void SetInstruction(const char* text);
    ReportOnce& Report() { return report_; }

  private:
    te::Component& owner_;
    ReportOnce report_;
};

// The body moving a collider's object (its own, or a parent's), or null.
te::RigidBody* BodyOf(te::SceneObject& object);
// The vehicle controller on the object or, failing that, on the object carrying its body.
te::VehicleController* VehicleOf(te::SceneObject& object);
