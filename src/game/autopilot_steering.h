#pragma once
// Steering helpers shared by the autopilot's walking, driving and flying.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "missions/hazards.h"
#include "platform/core/scene.h"
#include "platform/core/ui.h"
#include "platform/packages/character.h"
#include "platform/physics/physics.h"

namespace autopilot {

inline constexpr float kGround = 162.0f;

// Heading of a direction on the ground, degrees, positive to the right of +z.
inline float heading_of(const te::Vec3& v) {
    return glm::degrees(std::atan2(v.x, v.z));
}

// Signed turn from `from` to `to`, degrees in (-180, 180].
inline float turn(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

inline float ground_distance(const te::Vec3& a, const te::Vec3& b) {
    return glm::length(te::Vec2(a.x - b.x, a.z - b.z));
}

// The point of a water pool nearest to `from`, a little inside its edge.
inline te::Vec3 nearest_in(const te::SceneObject& pool, const te::Vec3& from) {
    const te::Vec3 c = pool.transform().position();
    const te::Vec3 half = pool.transform().lossy_scale() * 0.5f;
    const float inset = 4;
    return {std::clamp(from.x, c.x - half.x + inset, c.x + half.x - inset), c.y,
            std::clamp(from.z, c.z - half.z + inset, c.z + half.z - inset)};
}

// The nearest point inside any water of the scene, for losing on purpose.
inline std::optional<te::Vec3> nearest_water(te::Scene& scene, const te::Vec3& from) {
    std::optional<te::Vec3> target;
    float best = std::numeric_limits<float>::max();
    for (auto* w : scene.components<WaterScript>()) {
        const te::Vec3 p = nearest_in(w->object(), from);
        if (ground_distance(p, from) < best) best = ground_distance(p, from), target = p;
    }
    return target;
}

// A mover's outline for looking ahead: half its width, how far its front lies ahead of its
// origin, and the height above its origin at which it looks.
struct Outline {
    float half_width;
    float front;
    float height;
};

inline bool part_of(const te::SceneObject* o, const te::SceneObject* root) {
    for (; o && root; o = o->parent())
        if (o == root) return true;
    return false;
}

// Where a way from `from` along the ground direction `dir` enters a pool widened by `margin`,
// in metres along it; `look` when it does not within that.
inline float distance_to_pool(const te::SceneObject& pool, const te::Vec3& from,
                              const te::Vec3& dir, float look, float margin) {
    const te::Vec3 c = pool.transform().position();
    const te::Vec3 half = pool.transform().lossy_scale() * 0.5f + te::Vec3(margin);
    float enter = 0, leave = look;
    for (const int axis : {0, 2}) {
        const float lo = c[axis] - half[axis] - from[axis];
        const float hi = c[axis] + half[axis] - from[axis];
        if (std::abs(dir[axis]) < 1e-6f) {
            if (lo > 0 || hi < 0) return look;
            continue;
        }
        float t0 = lo / dir[axis], t1 = hi / dir[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    return enter <= leave ? enter : look;
}

// How far the way along `heading` is free, up to `look` metres: three rays from the middle and
// both corners of the mover's front, and, unless `into_water`, the edges of the pools. What it
// is heading for (`goal` and its parts) is no obstacle; other trigger zones are not hit.
inline float free_ahead(te::Scene& scene, const te::Vec3& at, float heading, float look,
                        const Outline& body, const te::SceneObject* goal, bool into_water = false) {
    const float h = glm::radians(heading);
    const te::Vec3 dir(std::sin(h), 0, std::cos(h));
    const te::Vec3 side(dir.z, 0, -dir.x);
    const te::Vec3 front = at + dir * body.front + te::Vec3(0, body.height, 0);
    float free = look;
    // Cast together, the three find what each finds alone, with one search of the scenery.
    static std::vector<te::Vec3> from;
    static std::vector<te::RaycastHit> hits;
    from.clear();
    for (const float k : {0.0f, -1.0f, 1.0f})
        from.push_back(front + side * (k * body.half_width));
    te::raycasts(scene, from, dir, look, -1, hits);
    for (const te::RaycastHit& hit : hits)
        if (hit.collider && !part_of(hit.object.get(), goal)) free = std::min(free, hit.distance);
    if (!into_water)  // the pools stand in the way unless the run means to end in one
        for (auto* w : scene.components<WaterScript>())
            free = std::min(free, distance_to_pool(w->object(), front, dir, look, body.half_width));
    return free;
}

// The heading nearest to `wanted` (degrees) whose way is free for `need` metres, looking up to
// 90 degrees to either side, as a player looks ahead and turns around what stands in the way;
// when no way is free that far, the freest.
inline float clear_heading(te::Scene& scene, const te::Vec3& at, float wanted, float need,
                           const Outline& body, const te::SceneObject* goal,
                           bool into_water = false) {
    float best = wanted, best_free = -1;
    for (int step = 0; step <= 6; ++step) {
        float pick = wanted, pick_free = -1;
        for (const int sign : {1, -1}) {
            if (step == 0 && sign < 0) continue;
            const float h = wanted + static_cast<float>(sign * step) * 15.0f;
            const float f = free_ahead(scene, at, h, need, body, goal, into_water);
            if (f > pick_free) pick = h, pick_free = f;
        }
        if (pick_free >= need) return pick;
        if (pick_free > best_free) best = pick, best_free = pick_free;
    }
    return best;
}

// The character the walking stick moves while the walking controls are on screen: the game
// hands the one mover it enables to whoever the follow camera trails.
inline te::SceneObject* walking_character(te::Scene& scene) {
    te::SceneObject* overlay = scene.find_with_tag("Mobile_Ctrl");
    const auto* canvas = overlay ? overlay->get_component<te::Canvas>() : nullptr;
    if (!canvas || !canvas->enabled()) return nullptr;
    for (auto* mover : scene.components<te::CharacterMover>())
        if (mover->enabled()) return &mover->object();
    return nullptr;
}

inline bool kinematic(const te::SceneObject& o) {
    const auto* body = o.get_component<te::RigidBody>();
    return body && body->is_kinematic();
}

}  // namespace autopilot
