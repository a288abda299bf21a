#pragma once
// Steering helpers shared by the autopilot's walking, driving and flying.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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
    for (auto* w : scene.all_components<WaterScript>()) {
        const te::Vec3 p = nearest_in(w->object(), from);
        if (ground_distance(p, from) < best) best = ground_distance(p, from), target = p;
    }
    return target;
}

// The character the walking stick moves while the walking controls are on screen: the game
// hands the one mover it enables to whoever the follow camera trails.
inline te::SceneObject* walking_character(te::Scene& scene) {
    te::SceneObject* overlay = scene.find_with_tag("Mobile_Ctrl");
    const auto* canvas = overlay ? overlay->get_component<te::Canvas>() : nullptr;
    if (!canvas || !canvas->enabled()) return nullptr;
    for (auto* mover : scene.all_components<te::CharacterMover>())
        if (mover->enabled()) return &mover->object();
    return nullptr;
}

inline bool kinematic(const te::SceneObject& o) {
    const auto* body = o.get_component<te::RigidBody>();
    return body && body->is_kinematic();
}

}  // namespace autopilot
