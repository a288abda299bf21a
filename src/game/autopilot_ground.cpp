// The autopilot on the ground: walking the characters and driving the cars.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "game/autopilot.h"
#include "game/autopilot_steering.h"
#include "level/velk_game_controller.h"
#include "missions/hand_over.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/packages/character.h"
#include "platform/packages/input_axes.h"
#include "platform/packages/vehicle.h"

using namespace autopilot;

namespace {

// How the walker and the car look ahead: their outline (a little wider than the body, so they
// pass corners with room to spare) and how far.
constexpr Outline kWalker{0.5f, 0.45f, 0.9f};
constexpr Outline kCar{1.2f, 2.4f, 0.3f};
constexpr float kWalkerLook = 4.0f;
constexpr float kCarLook = 16.0f;
// Stuck: slower than this (m/s) for this many frames under throttle; then this many in reverse.
constexpr float kStuckSpeed = 0.3f;
constexpr int kStuckFrames = 90;
constexpr int kReverseFrames = 90;

}  // namespace

void Autopilot::walk(te::SceneObject& walker, Velk_GameController& gc) {
    te::Scene& scene = engine_.scene();
    const te::Vec3 at = walker.transform().position();
    std::optional<te::Vec3> target;
    const te::SceneObject* goal = nullptr;  // bumping into it is the point
    if (losing_ && !gc.isTimerEnabled) {
        target = nearest_water(scene, at);
    } else if (losing_) {
        release();  // a timed level is lost by waiting
        return;
    } else if (walker.tag() == "Person") {
        if (auto* collector = scene.first_component<StandingBoy>())
            target = collector->object().transform().position();
    } else if (walker.tag() == "Tycoon") {
        // Get into the nearest car that takes passengers.
        float best = std::numeric_limits<float>::max();
        for (auto* car : scene.components<CarControlsActivation>()) {
            const te::Vec3 p = car->object().transform().position();
            if (ground_distance(p, at) < best) {
                best = ground_distance(p, at), target = p;
                goal = &car->object();
            }
        }
    }
    if (!target)
        if (te::SceneObject* fp = live_finish_point(gc)) target = fp->transform().position();
    if (!target) {
        release();
        return;
    }
    // The stick is read in the view of the walker's camera: forward is where it looks.
    const auto* mover = walker.get_component<te::CharacterMover>();
    const te::SceneObject* eye = mover ? mover->camera.get() : nullptr;
    if (!eye) {
        if (const te::Camera* cam = te::Camera::main(scene)) eye = &cam->object();
    }
    const te::Vec3 view = eye ? eye->transform().forward() : walker.transform().forward();
    const float way =
        clear_heading(scene, at, heading_of(*target - at),
                      std::min(kWalkerLook, ground_distance(*target, at)), kWalker, goal, losing_);
    const float b = glm::radians(turn(heading_of(view), way));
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
        target = nearest_water(scene, at);
    } else if (te::SceneObject* fp = live_finish_point(gc)) {
        target = fp->transform().position();
    }
    if (!target) {
        release();
        return;
    }
    const auto* vehicle = car.get_component<te::VehicleController>();
    const float speed = vehicle ? std::abs(vehicle->speed()) : 0;
    const float distance = ground_distance(*target, at);
    const float way = clear_heading(scene, at, heading_of(*target - at),
                                    std::min(kCarLook, distance), kCar, nullptr, losing_);
    const float bearing = turn(heading_of(car.transform().forward()), way);
    te::Input& in = engine_.input();
    // A car that has not moved for a while under full throttle is up against something the
    // look-ahead could not see (its nose already past a corner): back off, turning its nose
    // towards the way, then go on.
    if (engine_.time().frame() != drive_frame_ + 1) stuck_frames_ = reverse_frames_ = 0;
    drive_frame_ = engine_.time().frame();
    if (reverse_frames_ > 0) {
        --reverse_frames_;
        in.set_axis(te::axes::kSteer, bearing > 0 ? -1.0f : 1.0f);
        in.set_axis(te::axes::kThrottle, -1.0f);
        in.set_axis(te::axes::kBrake, 0.0f);
        return;
    }
    // Slow for sharp turns and near the zone; the zone takes the car as it rolls in.
    float wanted = distance < 30 ? 6.0f : 14.0f;
    if (std::abs(bearing) > 35) wanted = 4.0f;
    const bool pushing = speed < wanted;
    stuck_frames_ = pushing && speed < kStuckSpeed ? stuck_frames_ + 1 : 0;
    if (stuck_frames_ > kStuckFrames) stuck_frames_ = 0, reverse_frames_ = kReverseFrames;
    in.set_axis(te::axes::kSteer, std::clamp(bearing / 25.0f, -1.0f, 1.0f));
    in.set_axis(te::axes::kThrottle, pushing ? 1.0f : 0.0f);
    in.set_axis(te::axes::kBrake, speed > wanted + 3 ? 0.5f : 0.0f);
}
