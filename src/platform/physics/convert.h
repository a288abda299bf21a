/*
 * Translates vectors, rotations and placements between the engine's types and Bullet's, and
 * screens out values Bullet could not use. It also sorts a collider into a shape kind and records
 * its shape fields as a key. WorldImpl stores both in the collider's record, then makes a fresh
 * key later and compares the two to decide whether to rebuild. The functions keep no state of
 * their own.
 */
#pragma once
// Small conversions between the engine's math and Bullet's, and what a collider's shape is
// built from. Private to the physics sources.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/physics/world_impl.h"

namespace te::physics_detail {

inline btVector3 to_bt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion to_bt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 to_vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat to_quat(const btQuaternion& q) {
    Quat r;
    r.x = q.x();
    r.y = q.y();
    r.z = q.z();
    r.w = q.w();
    return r;
}

inline bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Callers test a finished placement with this and choose their own fallback: build_static uses
// identity, while place_static keeps the last good one.
inline bool finite(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    const btQuaternion q = t.getRotation();
    return std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z()) &&
           std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
           std::isfinite(q.w());
}

inline float safe_mass(float m) {
    // Tested before the clamp, which would let NaN through. Zero and negative masses end at 1e-6.
    // kind_changed applies the same function, so an out-of-range field does not read as a change
    // once the body is built.
    if (!std::isfinite(m)) return 1.0f;
    return std::clamp(m, 1e-6f, 1e9f);
}

// Placement of an object without its scale (Bullet bodies carry none).
inline btTransform object_world(const SceneObject& o) {
    const Transform& t = o.transform();
    return btTransform(to_bt(t.rotation()), to_bt(t.position()));
}

// Placement of a collider's shape: its object's, moved to the (scaled) centre.
inline btTransform collider_world(const Collider& c) {
    const Transform& t = c.object().transform();
    const Vec3 center = finite(c.center()) ? c.center() : Vec3(0);
    return btTransform(to_bt(t.rotation()), to_bt(t.transform_point(center)));
}

inline ShapeKind kind_of(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::box;
    if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::sphere;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::capsule;
    if (dynamic_cast<const MeshCollider*>(&c)) return ShapeKind::mesh;
    // A bare Collider ends here, and collider_rec then makes no record for it.
    return ShapeKind::none;
}

// Non-finite values count as 0, as the shape builder reads them, so they compare equal.
inline float key_value(float v) {
    return std::isfinite(v) ? v : 0.0f;
}
inline Vec3 key_value(const Vec3& v) {
    return {key_value(v.x), key_value(v.y), key_value(v.z)};
}

// `kind` must come from kind_of for this same collider, since the casts below are unchecked. Scale
// is not part of the key; the sync functions compare it separately.
inline ShapeKey key_of(const Collider& c, ShapeKind kind) {
    ShapeKey k;
    k.kind = kind;
    k.trigger = c.is_trigger();
    k.center = key_value(c.center());
    switch (kind) {
        case ShapeKind::box:
            k.size = key_value(static_cast<const BoxCollider&>(c).size());
            break;
        case ShapeKind::sphere:
            k.radius = key_value(static_cast<const SphereCollider&>(c).radius());
            break;
        case ShapeKind::capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            k.radius = key_value(cap.radius());
            k.height = key_value(cap.height());
            // Stored as set, even outside 0 to 2; build_shape is what turns such a value into axis
            // 1.
            k.direction = cap.direction();
            break;
        }
        case ShapeKind::mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            // Only addresses and lengths are taken, so a key costs the same for any mesh size and
            // does not keep the arrays alive.
            k.vertices = mesh.vertices().data();
            k.triangles = mesh.triangles().data();
            k.vertex_count = mesh.vertices().size();
            k.triangle_count = mesh.triangles().size();
            break;
        }
        case ShapeKind::none:
            break;
    }
    return k;
}

// The cast relies on the user pointer being an Owner, which build_static and build_body set before
// the object joins the world. PairFilter rejects a pair when either side gives null.
inline const Owner* owner_of(const btCollisionObject* o) {
    return o ? static_cast<const Owner*>(o->getUserPointer()) : nullptr;
}

}  // namespace te::physics_detail
