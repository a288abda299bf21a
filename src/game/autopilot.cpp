#include "game/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "flight/plane_controller.h"
#include "game/autopilot_steering.h"
#include "level/velk_game_controller.h"
#include "missions/hand_over.h"
#include "missions/hazards.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/ui.h"
#include "platform/packages/character.h"
#include "platform/packages/input_axes.h"
#include "platform/packages/vehicle.h"
#include "platform/physics/physics.h"
#include "state/game_manager.h"

using namespace autopilot;

Autopilot::Autopilot(te::Engine& engine, Config config)
    : engine_(engine), config_(config), losing_(config.lose_first) {}

void Autopilot::release() {
    te::Input& in = engine_.input();
    for (const char* axis :
         {te::axes::kHorizontal, te::axes::kVertical, te::axes::kMouseX, te::axes::kMouseY,
          te::axes::kSteer, te::axes::kThrottle, te::axes::kBrake})
        if (in.axis(axis) != 0) in.set_axis(axis, 0);
}

bool Autopilot::press_if_shown(te::SceneObject* button) {
    if (!button || !button->active_in_hierarchy()) return false;
    auto* b = button->get_component<te::Button>();
    return b && b->visible() && b->interactable && engine_.ui().press(*b);
}

// Presses the first shown button under `panel` bound to the controller's operation `op`.
bool Autopilot::press_bound(te::SceneObject& panel, const char* op) {
    std::vector<te::SceneObject*> todo{&panel};
    while (!todo.empty()) {
        te::SceneObject* o = todo.back();
        todo.pop_back();
        if (auto* b = o->get_component<te::Button>()) {
            for (const auto& binding : b->on_click)
                if (binding.op == op) return press_if_shown(o);
        }
        for (te::SceneObject* child : o->children())
            todo.push_back(child);
    }
    return false;
}

void Autopilot::outcome(const char* what) {
    te::log_info(std::string("Autopilot: level ") +
                 std::to_string(GameManager::Instance().CurrentLevel) + " " + what + " at frame " +
                 std::to_string(engine_.time().frame()) + ".");
}

te::SceneObject* Autopilot::live_finish_point(Velk_GameController& gc) const {
    const int level = gc.Current;
    if (level < 1 || level > static_cast<int>(gc.Levels.size())) return nullptr;
    const auto& objectives = gc.Levels[static_cast<size_t>(level - 1)].Objectives;
    const int k = gc.FinishCount - 1;
    if (k < 0 || k >= static_cast<int>(objectives.size())) return nullptr;
    te::SceneObject* fp = objectives[static_cast<size_t>(k)].FinishPoint.get();
    return fp && fp->active_in_hierarchy() ? fp : nullptr;
}

void Autopilot::step() {
    if (finished_) return;
    te::Scene& scene = engine_.scene();
    if (scene.name() != scene_) {
        scene_ = scene.name();
        throttle_set_ = false;
        outcome_frame_ = -1;
    }
    auto* gc = scene.first_component<Velk_GameController>();
    if (!gc) return;  // outside the gameplay scene there is nothing to steer
    play(*gc);
}

void Autopilot::play(Velk_GameController& gc) {
    const Game_Dialogues& ui = gc.Game_Elements;
    // Outcome panels first: the level is frozen behind them.
    if (te::SceneObject* p = ui.FinalComplete.get(); p && p->active_in_hierarchy()) {
        outcome("complete, the last one");
        ++completed_;
        finished_ = true;
        release();
        return;
    }
    if (te::SceneObject* p = ui.LevelComplete.get(); p && p->active_in_hierarchy()) {
        if (outcome_frame_ >= 0) return;  // the next level is on its way
        outcome("complete");
        outcome_frame_ = engine_.time().frame();
        release();
        if (++completed_ >= config_.levels && config_.levels > 0) {
            finished_ = true;
            return;
        }
        press_bound(*p, "NextLevel");
        return;
    }
    if (te::SceneObject* p = ui.LevelFailed.get(); p && p->active_in_hierarchy()) {
        release();
        if (outcome_frame_ >= 0) return;  // waiting for the host's answer
        outcome("lost");
        outcome_frame_ = engine_.time().frame();
        if (!losing_ || revived_) {
            failed_ = true;
            finished_ = true;
            return;
        }
        // Watch the video for the revival, then play on to win.
        press_bound(*p, "Resuiiection");
        revived_ = true;
        losing_ = false;
        return;
    }
    outcome_frame_ = -1;
    if (te::SceneObject* story = gc.storyImage.get(); story && story->active_in_hierarchy()) {
        press_if_shown(gc.okBtn.get());
        return;
    }
    press_if_shown(gc.instructionBtn.get());

    te::SceneObject* me = gc.Players.empty() ? nullptr : gc.Players[0].get();
    if (te::SceneObject* walker = walking_character(engine_.scene())) me = walker;
    if (!me || !me->active_in_hierarchy() || kinematic(*me) || engine_.time().scale() == 0) {
        release();
        return;
    }
    if (me->get_component<PlaneController>())
        fly(*me, gc);
    else if (me->get_component<te::CharacterMover>())
        walk(*me, gc);
    else if (me->get_component<te::VehicleController>())
        drive(*me, gc);
    else
        release();
}
