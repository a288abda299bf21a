#include "game/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "flight/plane_controller.h"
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

namespace {

constexpr float kGround = 162.0f;

// Heading of a direction on the ground, degrees, positive to the right of +z.
float heading_of(const te::Vec3& v) {
    return glm::degrees(std::atan2(v.x, v.z));
}

// Signed turn from `from` to `to`, degrees in (-180, 180].
float turn(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

float ground_distance(const te::Vec3& a, const te::Vec3& b) {
    return glm::length(te::Vec2(a.x - b.x, a.z - b.z));
}

// The point of a water pool nearest to `from`, a little inside its edge.
te::Vec3 nearest_in(const te::SceneObject& pool, const te::Vec3& from) {
    const te::Vec3 c = pool.transform().position();
    const te::Vec3 half = pool.transform().lossy_scale() * 0.5f;
    const float inset = 4;
    return {std::clamp(from.x, c.x - half.x + inset, c.x + half.x - inset), c.y,
            std::clamp(from.z, c.z - half.z + inset, c.z + half.z - inset)};
}

bool kinematic(const te::SceneObject& o) {
    const auto* body = o.get_component<te::RigidBody>();
    return body && body->is_kinematic();
}

}  // namespace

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

void Autopilot::walk(te::SceneObject& walker, Velk_GameController& gc) {
    te::Scene& scene = engine_.scene();
    const te::Vec3 at = walker.transform().position();
    std::optional<te::Vec3> target;
    if (losing_ && !gc.isTimerEnabled) {
        float best = std::numeric_limits<float>::max();
        for (auto* w : scene.all_components<WaterScript>()) {
            const te::Vec3 p = nearest_in(w->object(), at);
            if (ground_distance(p, at) < best) best = ground_distance(p, at), target = p;
        }
    } else if (losing_) {
        release();  // a timed level is lost by waiting
        return;
    } else if (walker.tag() == "Person") {
        if (auto* collector = scene.first_component<StandingBoy>())
            target = collector->object().transform().position();
    } else if (walker.tag() == "Tycoon") {
        // Get into the nearest car that takes passengers.
        float best = std::numeric_limits<float>::max();
        for (auto* car : scene.all_components<CarControlsActivation>()) {
            const te::Vec3 p = car->object().transform().position();
            if (ground_distance(p, at) < best) best = ground_distance(p, at), target = p;
        }
    }
    if (!target)
        if (te::SceneObject* fp = live_finish_point(gc)) target = fp->transform().position();
    if (!target) {
        release();
        return;
    }
    // The stick is read in the camera's view: forward is where the camera looks.
    const te::Camera* cam = te::Camera::main(scene);
    const te::Vec3 view = cam ? cam->transform().forward() : walker.transform().forward();
    const float b = glm::radians(turn(heading_of(view), heading_of(*target - at)));
    engine_.input().set_axis(te::axes::kHorizontal, std::sin(b));
    engine_.input().set_axis(te::axes::kVertical, std::cos(b));
}

void Autopilot::drive(te::SceneObject& car, Velk_GameController& gc) {
    te::Scene& scene = engine_.scene();
    const te::Vec3 at = car.transform().position();
    std::optional<te::Vec3> target;
    if (losing_ && gc.isTimerEnabled) {
        release();
        return;
    }
    if (losing_) {
        float best = std::numeric_limits<float>::max();
        for (auto* w : scene.all_components<WaterScript>()) {
            const te::Vec3 p = nearest_in(w->object(), at);
            if (ground_distance(p, at) < best) best = ground_distance(p, at), target = p;
        }
    } else if (te::SceneObject* fp = live_finish_point(gc)) {
        target = fp->transform().position();
    }
    if (!target) {
        release();
        return;
    }
    const auto* vehicle = car.get_component<te::VehicleController>();
    const float speed = vehicle ? std::abs(vehicle->speed()) : 0;
    const float bearing = turn(heading_of(car.transform().forward()), heading_of(*target - at));
    const float distance = ground_distance(*target, at);
    // Slow for sharp turns and near the zone; the zone takes the car as it rolls in.
    float wanted = distance < 30 ? 6.0f : 14.0f;
    if (std::abs(bearing) > 35) wanted = 4.0f;
    te::Input& in = engine_.input();
    in.set_axis(te::axes::kSteer, std::clamp(bearing / 25.0f, -1.0f, 1.0f));
    in.set_axis(te::axes::kThrottle, speed < wanted ? 1.0f : 0.0f);
    in.set_axis(te::axes::kBrake, speed > wanted + 3 ? 0.5f : 0.0f);
}

void Autopilot::fly(te::SceneObject& plane, Velk_GameController& gc) {
    te::Scene& scene = engine_.scene();
    auto* pc = plane.get_component<PlaneController>();
    // Once the stopping zone has taken the plane the throttle is the zone's.
    if (pc->moveSpeed <= 20) {
        release();
        return;
    }
    if (!throttle_set_) {
        if (te::SceneObject* s = gc.slider.get())
            if (auto* slider = s->get_component<te::Slider>()) engine_.ui().slide(*slider, 1.0f);
        throttle_set_ = true;
    }
    const te::Vec3 at = plane.transform().position();
    std::optional<te::Vec3> target;
    float wanted_height = 60;  // above the ground: over the towers
    if (losing_) {
        float best = std::numeric_limits<float>::max();
        for (auto* w : scene.all_components<WaterScript>()) {
            const te::Vec3 p = nearest_in(w->object(), at);
            if (ground_distance(p, at) < best) best = ground_distance(p, at), target = p;
        }
        if (target && ground_distance(*target, at) < 250) wanted_height = -10;
    } else if (te::SceneObject* fp = live_finish_point(gc)) {
        target = fp->transform().position();
        // Glide down over the last stretch, into the low zone over the runway.
        const float d = ground_distance(*target, at);
        if (d < 900) wanted_height = std::clamp(6.0f + (d - 200.0f) * 0.08f, 6.0f, 60.0f);
    }
    if (!target) {
        release();
        return;
    }
    te::Input& in = engine_.input();
    const float bearing = turn(heading_of(plane.transform().forward()), heading_of(*target - at));
    in.set_axis(te::axes::kMouseX, bearing > 2 ? 1.0f : (bearing < -2 ? -1.0f : 0.0f));
    // Pitch: nose up is a negative x angle; the stick pulled back (negative) raises the nose.
    float pitch = plane.transform().euler_angles().x;
    if (pitch > 180) pitch -= 360;
    const float nose_up = -pitch;
    const float wanted_up = std::clamp((kGround + wanted_height - at.y) * 0.4f, -12.0f, 15.0f);
    float stick_y = 0;
    if (nose_up < wanted_up - 1) stick_y = -1;
    if (nose_up > wanted_up + 1) stick_y = 1;
    in.set_axis(te::axes::kMouseY, stick_y);
}
