#pragma once
// Rigid-body physics on Bullet. Game code includes only this header; Bullet stays inside the
// physics library. Bodies and colliders are components; the world is an engine system that
// the first collider or rigid body of a scene creates.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace te {

class Registry;
class Scene;
class PhysicsWorld;

enum class ForceMode {
    force,            // dv = F / m * dt over the next step
    acceleration,     // dv = a * dt over the next step, mass ignored
    impulse,          // dv = J / m at the next step
    velocity_change,  // dv = v at the next step, mass ignored
};

// A moving body. Without one, an object's colliders are static scenery.
class RigidBody : public Component {
public:
    float mass() const { return mass_; }
    void set_mass(float m);
    float drag() const { return drag_; }  // linear drag
    void set_drag(float d);
    float angular_drag() const { return angular_drag_; }
    void set_angular_drag(float d);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool on);
    // A kinematic body stops moving under physics and keeps its place; switchable any time.
    bool is_kinematic() const { return is_kinematic_; }
    void set_kinematic(bool on);
    // Keeps the body from turning under contacts (the game steers orientation itself).
    bool freeze_rotation() const { return freeze_rotation_; }
    void set_freeze_rotation(bool on);

    Vec3 velocity() const;
    void set_velocity(const Vec3& v);
    Vec3 angular_velocity() const;  // degrees per second about world axes
    void set_angular_velocity(const Vec3& degrees_per_second);
    // Forces added between two steps add up and act over the next one.
    void add_force(const Vec3& f, ForceMode mode = ForceMode::force);

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    // --- fields as the scene file holds them (public for the registry)
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angular_drag_ = 0.05f;
    bool use_gravity_ = true;
    bool is_kinematic_ = false;
    bool freeze_rotation_ = false;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world() const;
    Vec3 pending_dv_{0, 0, 0};       // velocity change owed to the next step
    Vec3 pending_accel_{0, 0, 0};    // acceleration to act over the next step
    Vec3 velocity_cache_{0, 0, 0};   // while out of the world
    Vec3 angular_cache_{0, 0, 0};
};

class Collider : public Component {
public:
    bool is_trigger = false;
    Vec3 center{0, 0, 0};  // in the object's frame

    // The rigid body this collider moves with (on its object or a parent), or nullptr.
    RigidBody* attached_body() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
};

// Capsule along the object's axis `direction` (0 x, 1 y, 2 z); `height` includes the caps.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
};

// Static triangle mesh (scenery only): vertices in the object's frame, three indices per
// triangle.
class MeshCollider : public Collider {
public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
};

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
    Ref<Collider> collider;
    Ref<SceneObject> object;
};

// Layer masks: bit n selects layer n; mask 1 is layer 0 only; mask 0 never hits. Triggers are
// not hit by casts.
bool raycast(Scene& scene, const Vec3& origin, const Vec3& direction, float max_distance,
             int layer_mask, RaycastHit* hit = nullptr);
bool linecast(Scene& scene, const Vec3& from, const Vec3& to, int layer_mask,
              RaycastHit* hit = nullptr);

void register_physics_types(Registry& registry);

}  // namespace te
