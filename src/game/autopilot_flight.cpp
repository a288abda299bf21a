// The autopilot in the air: take-off, the climb over the towers, the guidance zones on the way
// and the glide into the stopping zone.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "flight/plane_controller.h"
#include "game/autopilot.h"
#include "game/autopilot_steering.h"
#include "level/velk_game_controller.h"
#include "missions/hazards.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/ui.h"
#include "platform/packages/input_axes.h"
#include "platform/physics/physics.h"

using namespace autopilot;

namespace {

constexpr float kCruise = 60;      // metres above the ground between take-off and the glide
constexpr float kClearance = 15;   // metres kept over anything solid ahead
constexpr float kLookAhead = 300;  // metres of the way ahead searched for buildings
constexpr float kHalfSpan = 12;    // half the wingspan and a little more
constexpr float kMaxClimb = 14;    // degrees of nose up: a climb the chase camera stays above
constexpr float kMaxDive = 12;

// The next guidance zone on the way to `finish`: of the zones nearer the finish than the plane,
// the one farthest from it. Passed zones drop out by themselves.
std::optional<te::Vec3> next_guidance(te::Scene& scene, const te::Vec3& at,
                                      const te::Vec3& finish) {
    std::optional<te::Vec3> next;
    float best = -1;
    const float left = ground_distance(at, finish);
    const auto consider = [&](const te::Component& zone) {
        const te::Vec3 p = zone.transform().position();
        const float d = ground_distance(p, finish);
        if (d < left - 30 && d > best) best = d, next = p;
    };
    for (const auto* z : scene.components<LiftUp>())
        consider(*z);
    for (const auto* z : scene.components<SpeedDown>())
        consider(*z);
    return next;
}

// Height of the highest solid thing (ground or building, on the scenery layer) under the way
// from `at` towards `to`, over the next `reach` metres and a wingspan wide.
float highest_ahead(te::Scene& scene, const te::Vec3& at, const te::Vec3& to, float reach) {
    te::Vec3 dir = to - at;
    dir.y = 0;
    const float len = glm::length(dir);
    if (len < 1) return kGround;
    dir /= len;
    const te::Vec3 side(dir.z, 0, -dir.x);
    // Over a hundred casts a frame, cast together: the scenery along the way is gathered once,
    // and what lies below the highest thing found is not cast against.
    static std::vector<te::Vec3> from;
    from.clear();
    for (float s = 0; s <= reach; s += 8) {
        for (float w : {-kHalfSpan, 0.0f, kHalfSpan}) {
            const te::Vec3 p = at + dir * s + side * w;
            from.emplace_back(p.x, kGround + 400, p.z);
        }
    }
    float top = kGround;
    if (float highest = 0; te::highest_hit(scene, from, {0, -1, 0}, 450, 1, highest))
        top = std::max(top, highest);
    return top;
}

}  // namespace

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
    float wanted_height = kCruise;
    if (losing_) {
        target = nearest_water(scene, at);
        if (target && ground_distance(*target, at) < 250) wanted_height = -10;
    } else if (te::SceneObject* fp = live_finish_point(gc);
               fp && fp->get_component_in_children<CollisionScript>()) {
        // (Right after the hand-over the car's parking zone is still the open one: wait.)
        const te::Vec3 finish = fp->transform().position();
        // Glide down over the last stretch, into the low zone over the runway.
        const float d = ground_distance(finish, at);
        if (d < 900) wanted_height = std::clamp(6.0f + (d - 200.0f) * 0.08f, 6.0f, kCruise);
        target = next_guidance(scene, at, finish).value_or(finish);
    }
    if (!target) {
        release();
        return;
    }
    te::Input& in = engine_.input();

    // Turn: aim the nose past the target by the drift of the course, as the speed follows the
    // nose only slowly.
    const auto* body = plane.get_component<te::RigidBody>();
    const te::Vec3 velocity = body ? body->velocity() : te::Vec3(0);
    const float heading = heading_of(plane.transform().forward());
    const float to_target = heading_of(*target - at);
    float wanted_heading = to_target;
    if (glm::length(te::Vec2(velocity.x, velocity.z)) > 10)
        wanted_heading += std::clamp(turn(heading_of(velocity), to_target), -30.0f, 30.0f);
    const float bearing = turn(heading, wanted_heading);
    in.set_axis(te::axes::kMouseX, bearing > 2 ? 1.0f : (bearing < -2 ? -1.0f : 0.0f));

    // Climb or sink towards the wanted height, never lower than the clearance over what is ahead
    // (unless diving into the water on purpose).
    float wanted_y = kGround + wanted_height;
    if (wanted_height > 0)
        wanted_y = std::max(wanted_y, highest_ahead(scene, at, *target, kLookAhead) + kClearance);
    // Pitch: nose up is a negative x angle; the stick pulled back (negative) raises the nose.
    float pitch = plane.transform().euler_angles().x;
    if (pitch > 180) pitch -= 360;
    const float nose_up = -pitch;
    const float wanted_up = std::clamp((wanted_y - at.y) * 0.4f, -kMaxDive, kMaxClimb);
    float stick_y = 0;
    if (nose_up < wanted_up - 1) stick_y = -1;
    if (nose_up > wanted_up + 1) stick_y = 1;
    in.set_axis(te::axes::kMouseY, stick_y);
}
