#pragma once
// Rigid-body physics on Bullet. Game code includes only this header; Bullet stays inside the
// physics library. Bodies and colliders are components; the world is an engine system that
// the first collider or rigid body of a scene creates.
//
// Stepping. One Bullet step of exactly the fixed step per engine physics tick, no sub-steps,
// so the same inputs give the same results on every run. Per step, for a non-kinematic body:
//     v' = (v + dv + (a + g) * dt) / (1 + drag * dt)
//     w' = w / (1 + angular_drag * dt)
// where dv is the impulse and velocity-change total and a the force (F / m) and acceleration
// total added since the last step, and g the world gravity (0, -9.81, 0) when the body uses
// gravity. Contacts then correct v', and the body moves by v' * dt. With no drag a force gives
// exactly dv = F / m * dt and an acceleration a * dt. A body that moves more than half its
// smallest size in one step is swept against scenery and kinematic bodies, so a fast plane
// stops at a thin wall instead of passing through it.
//
// Sleep. A body that has stayed slow for two seconds falls asleep with everything it rests on
// or touches: it is not moved, written back or tested against other sleeping things, so a
// parked car does not drift and costs nothing. It wakes on a contact with anything awake, a
// force or impulse, a velocity write (but a slow body given another velocity below the sleep
// thresholds, as a standing walker is every step, neither wakes nor counts afresh), a change of
// its kind (kinematic, mass, gravity), a placement by code, and when what it rests on goes,
// moves or changes shape. Kinematic bodies never sleep, nor does what touches one. Events are
// unchanged by sleep: a sleeping crate pushed into a zone enters it as an awake one would.
//
// Placement. The world reads objects' placements before each step and before casts, only of
// the objects the scene lists as written since (and what hangs under them): a moved object
// (compared by Transform::world_stamp()) moves its colliders, and moving a body by code
// places it there and keeps its velocity. After each step non-kinematic bodies write their
// placement back to their objects. Kinematic bodies and static colliders only follow their
// objects. Colliders on children of a body's object move with the body.
//
// Events. After each step, pairs that begin to touch or overlap are compared with the previous
// step; each new pair is delivered once to every live component of both objects involved
// (the collider's object, and the body's object when the body sits higher up), as
// on_trigger_enter or on_collision_begin. A pair is counted per actor: a body with several
// colliders is one actor, a trigger or a static collider is its own. So a body passing
// through a zone enters it once, however many colliders it has.
//   - trigger entered: a collider overlaps a trigger and one of the two has a rigid body
//     (kinematic or not);
//   - collision begun: two solid colliders touch and one has a non-kinematic body.
// Changes made by handlers (destroy, deactivate, kinematic...) reach the world after the round
// of handlers. A collider or body that leaves the world ends its pairs: re-entry after
// re-activation is a new begin. An event whose collider an earlier handler of the round
// destroyed is not delivered further.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace te {

class Registry;
class Scene;
class PhysicsWorld;
namespace physics_detail {
struct WorldImpl;
class RaycastVehicle;
}  // namespace physics_detail

enum class ForceMode {
    force,            // dv = F / m * dt over the next step
    acceleration,     // dv = a * dt over the next step, mass ignored
    impulse,          // dv = J / m at the next step
    velocity_change,  // dv = v at the next step, mass ignored
};

// A moving body. Without one, an object's colliders are static scenery. The centre of mass is
// the object's origin.
class RigidBody : public Component {
  public:
    static void register_type(Registry& registry);
    float mass() const { return mass_; }
    void set_mass(float m);               // clamped to [1e-6, 1e9]; a non-finite value is ignored
    float drag() const { return drag_; }  // linear drag, see the step formula above
    void set_drag(float d);               // negative counts as 0
    float angular_drag() const { return angular_drag_; }
    void set_angular_drag(float d);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool on);
    // A kinematic body stops moving under physics and keeps its place; switchable any time.
    // Making a body kinematic drops its velocity; released again, it starts from rest.
    bool is_kinematic() const { return is_kinematic_; }
    void set_kinematic(bool on);
    // Keeps the body from turning under contacts (the game steers orientation itself).
    bool freeze_rotation() const { return freeze_rotation_; }
    void set_freeze_rotation(bool on);

    // Asleep in the world (see Sleep above); a kinematic body never reads as sleeping.
    bool is_sleeping() const;

    // A kinematic body reads as still and ignores velocity writes and forces.
    Vec3 velocity() const;
    void set_velocity(const Vec3& v);
    Vec3 angular_velocity() const;  // degrees per second about world axes
    void set_angular_velocity(const Vec3& degrees_per_second);
    // Forces added between two steps add up and act over the next one. Non-finite values are
    // ignored.
    void add_force(const Vec3& f, ForceMode mode = ForceMode::force);

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;
    friend class physics_detail::RaycastVehicle;
    PhysicsWorld* world() const;
    void changed();
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angular_drag_ = 0.05f;
    bool use_gravity_ = true;
    bool is_kinematic_ = false;
    bool freeze_rotation_ = false;
    Vec3 pending_dv_{0, 0, 0};      // velocity change owed to the next step
    Vec3 pending_accel_{0, 0, 0};   // acceleration to act over the next step
    Vec3 velocity_cache_{0, 0, 0};  // while out of the world
    Vec3 angular_cache_{0, 0, 0};   // radians per second
    std::uint64_t serial_ = 0;      // the world's record, 0 before the first registration
};

// A collider's fields may change at any time through its setters; the world rebuilds its
// shape at the next step. Its layer is its object's layer (0-31), read when it is needed.
class Collider : public Component {
  public:
    static void register_type(Registry& registry);
    bool is_trigger() const { return is_trigger_; }
    void set_trigger(bool on);
    const Vec3& center() const { return center_; }  // in the object's frame
    void set_center(const Vec3& c);

    // The rigid body this collider moves with (on its object or a parent), or nullptr.
    RigidBody* attached_body() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

  protected:
    // Sets a field the shape is built from; the world looks at the shape again if it changed.
    template <class V>
    void reshape(V& field, V value) {
        if (field == value) return;
        field = std::move(value);
        reshaped();
    }
    void reshaped();

  private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;
    void changed();
    bool is_trigger_ = false;
    Vec3 center_{0, 0, 0};
    std::uint64_t serial_ = 0;
};

// Sizes are scaled by the object's scale.
class BoxCollider : public Collider {
  public:
    static void register_type(Registry& registry);
    const Vec3& size() const { return size_; }
    void set_size(const Vec3& s);

  private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
  public:
    static void register_type(Registry& registry);
    float radius() const { return radius_; }
    void set_radius(float r);

  private:
    float radius_ = 0.5f;
};

// Capsule along the object's axis `direction` (0 x, 1 y, 2 z); `height` includes the caps.
class CapsuleCollider : public Collider {
  public:
    static void register_type(Registry& registry);
    float radius() const { return radius_; }
    void set_radius(float r);
    float height() const { return height_; }
    void set_height(float h);
    int direction() const { return direction_; }
    void set_direction(int axis);

  private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// Static triangle mesh (scenery only; left out of a rigid body, with a warning): vertices in
// the object's frame, three indices per triangle. Triangles with an index out of range are
// skipped. Casts hit it from either side. As a trigger it is entered where a body crosses its
// surface: it has no inside.
class MeshCollider : public Collider {
  public:
    static void register_type(Registry& registry);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    void set_vertices(std::vector<Vec3> v);
    const std::vector<int>& triangles() const { return triangles_; }
    void set_triangles(std::vector<int> t);

  private:
    std::vector<Vec3> vertices_;
    std::vector<int> triangles_;
};

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
    Ref<Collider> collider;
    Ref<SceneObject> object;
};

// Layer masks: bit n selects layer n; mask 1 is layer 0 only; mask 0 never hits. Triggers are
// not hit by casts, nor are colliders of inactive objects, nor a collider the cast starts
// inside. On a miss `hit` is reset. A zero direction or a distance that is not positive never
// hits.
bool raycast(Scene& scene, const Vec3& origin, const Vec3& direction, float max_distance,
             int layer_mask, RaycastHit* hit = nullptr);
bool linecast(Scene& scene, const Vec3& from, const Vec3& to, int layer_mask,
              RaycastHit* hit = nullptr);
// Many casts of one direction and length at once, `hits[i]` for `origins[i]`: what raycast
// finds for each (a miss leaves its collider empty), but the colliders near them all are
// gathered once rather than searched for cast by cast. The gathering walks the broadphase
// tree in the order a single cast does, so of two colliders hit at the very same distance
// the same one is told. Returns how many hit.
std::size_t raycasts(Scene& scene, const std::vector<Vec3>& origins, const Vec3& direction,
                     float max_distance, int layer_mask, std::vector<RaycastHit>& hits);

// Where a cast hit, for callers that need no reference to what it hit: the same point,
// normal and distance as a RaycastHit, and no reference to make or drop per cast.
struct RaycastPoint {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
    bool hit = false;
};
// raycasts above, telling only where each cast hit (a miss reads `hit` false, all else 0).
std::size_t raycasts(Scene& scene, const std::vector<Vec3>& origins, const Vec3& direction,
                     float max_distance, int layer_mask, std::vector<RaycastPoint>& hits);
// The highest point.y of what raycasts would find: the highest anything is hit first by a
// cast of the batch, found without casting every cast against everything below that. False,
// and `top` untouched, when nothing is hit.
bool highest_hit(Scene& scene, const std::vector<Vec3>& origins, const Vec3& direction,
                 float max_distance, int layer_mask, float& top);

// The Bullet world of an engine: engine.system<PhysicsWorld>(). Its bodies are those of the
// engine's scene; objects that go away (destroyed, inactive, scene change) leave it.
class PhysicsWorld : public EngineSystem {
  public:
    static void register_type(Registry& registry);
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    int order() const override { return system_order("PhysicsWorld"); }

    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec3 gravity() const;
    void set_gravity(const Vec3& g);

    // Objects in the Bullet world: one per body, per static collider and per trigger. Brings
    // pending changes in first. For tests and diagnostics.
    std::size_t world_object_count();
    // Steps cut short because every body the solver moves slept through them, and a switch
    // that makes every step Bullet's full one. For tests and diagnostics.
    std::uint64_t resting_steps() const;
    void set_full_steps(bool full);

    bool raycast(const Vec3& origin, const Vec3& direction, float max_distance, int layer_mask,
                 RaycastHit* hit);
    bool linecast(const Vec3& from, const Vec3& to, int layer_mask, RaycastHit* hit);
    std::size_t raycasts(const std::vector<Vec3>& origins, const Vec3& direction,
                         float max_distance, int layer_mask, std::vector<RaycastHit>& hits);
    std::size_t raycasts(const std::vector<Vec3>& origins, const Vec3& direction,
                         float max_distance, int layer_mask, std::vector<RaycastPoint>& hits);
    bool highest_hit(const std::vector<Vec3>& origins, const Vec3& direction, float max_distance,
                     int layer_mask, float& top);

    void physics_step(float dt) override;
    void scene_unloading() override;
    void scene_loaded() override;

  private:
    friend class RigidBody;
    friend class Collider;
    friend class physics_detail::RaycastVehicle;
    void notify(Collider& c);
    void notify(RigidBody& b);
    std::unique_ptr<physics_detail::WorldImpl> impl_;  // the Bullet side
};

void register_physics_types(Registry& registry);

}  // namespace te
