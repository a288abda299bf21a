#pragma once
// Inside of the physics world: the only place besides the physics sources that sees Bullet.
// Never included by game code.
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physics/physics.h"

namespace te::physics_detail {

// Gives Bullet its memory from a region of our own (see bullet_memory.cpp), so its blocks'
// addresses, which it compares, are the same whenever its calls are.
struct OrderedBulletMemory {
    OrderedBulletMemory();
};

enum class ShapeKind { none, box, sphere, capsule, mesh };

// What a collider's Bullet shape was built from; a difference means a rebuild.
struct ShapeKey {
    ShapeKind kind = ShapeKind::none;
    bool trigger = false;
    Vec3 center{0, 0, 0};
    Vec3 size{0, 0, 0};
    float radius = 0;
    float height = 0;
    int direction = 1;
    const void* vertices = nullptr;
    const void* triangles = nullptr;
    std::size_t vertex_count = 0;
    std::size_t triangle_count = 0;
    bool operator==(const ShapeKey&) const = default;
};

struct BodyRec;
struct ColliderRec;

// Stored as the user pointer of every Bullet collision object we own.
struct Owner {
    ColliderRec* collider = nullptr;  // static collider or trigger; null for a body's compound
    BodyRec* body = nullptr;          // the body moving it, if any
    bool trigger = false;
    bool dynamic = false;  // moved by the solver (a non-kinematic body)
};

// The passes inside a step read a record's component through `live`: the step's flush has
// just dropped every record whose component is gone or destroyed, and no game code runs
// before the events go out. Everywhere else the Ref is read.
struct ColliderRec {
    Ref<Collider> collider;
    Collider* live = nullptr;
    std::uint64_t serial = 0;
    ShapeKind kind = ShapeKind::none;
    ShapeKey key;
    Vec3 scale{1, 1, 1};  // lossy scale the shape was built for
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> mesh_array;
    std::vector<btScalar> mesh_vertices;
    std::vector<int> mesh_indices;
    // Dimensions in world units, for the ray-origin-inside test.
    btVector3 half_extents{0, 0, 0};
    btScalar capsule_radius = 0;
    btScalar capsule_half = 0;  // half length of the segment between the cap centres
    int axis = 1;

    // Own Bullet object: static colliders and triggers. Solid colliders of a body live in the
    // body's compound shape instead.
    std::unique_ptr<btCollisionObject> object;
    Owner owner;
    BodyRec* body = nullptr;
    int child_index = -1;                            // in the body's compound
    btTransform local = btTransform::getIdentity();  // shape placement relative to the body
    std::uint64_t stamp = 0;  // world stamp of the collider's object at the last sync
    bool dirty = true;        // shape or membership must be rebuilt
    bool mesh_warned = false;
};

struct BodyRec {
    Ref<RigidBody> body;
    RigidBody* live = nullptr;  // see ColliderRec
    std::uint64_t serial = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rb;
    Owner owner;
    std::vector<ColliderRec*> members;   // every collider moving with it, in serial order
    std::vector<ColliderRec*> children;  // compound child index -> collider
    std::vector<ColliderRec*> triggers;  // trigger colliders that move with the body
    bool kinematic = false;
    bool freeze = false;
    float mass = 1;
    int depth = 0;  // number of ancestors, so parents write back before their children
    btTransform start = btTransform::getIdentity();  // placement before the current step
    btScalar ccd_threshold = 0;                      // a step longer than this is swept
    std::uint64_t stamp = 0;
    bool dirty = true;
    bool awake = true;  // awake at the start of the current step
    // A kinematic body's motion as Bullet last worked it out from a placement it already had
    // (standing still): worked out again from that placement, it would be the same.
    struct StillMotion {
        btTransform at = btTransform::getIdentity();
        btVector3 linear{0, 0, 0}, angular{0, 0, 0};
        btScalar step = 0;
        bool valid = false;
    };
    StillMotion still;
};

// Event pairs are counted per actor: a body with several colliders entering a zone is one
// entry. A trigger is always its own actor.
struct PairKey {
    std::uint64_t a = 0, b = 0;  // a < b
    bool trigger = false;
    // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads the defaulted <=>
    auto operator<=>(const PairKey&) const = default;
};

struct PairState {
    ColliderRec* a = nullptr;  // the colliders that represent the pair (lowest serials)
    ColliderRec* b = nullptr;
    std::uint64_t rep_a = 0, rep_b = 0;
    bool touching = false;  // a point at or below zero distance this step
};

struct PendingEvent {
    bool trigger = false;
    Ref<Collider> a, b;
};

// Bullet's world, with its passes over every collision object each step (bounds of the awake
// ones, kinematic motion) made over the objects that are not scenery: scenery is static and
// put to sleep for good when it is built (nothing can wake a static object), so those passes
// skip it anyway. The others are visited in the world's own order, so Bullet sees the same
// calls as from its own passes.
class StepWorld : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void addCollisionObject(btCollisionObject* o, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* o) override;
    void removeRigidBody(btRigidBody* body) override;
    void updateAabbs() override;
    void saveKinematicState(btScalar step) override;
    // Every collision object but scenery, in no particular order.
    const std::vector<btCollisionObject*>& movers() const { return movers_; }
    // Bounds passes made so far, and which one last refreshed each mover's bounds (by its
    // place in movers()); known only while no mover came or went since they were sorted.
    std::uint64_t bounds_passes() const { return passes_; }
    bool bounds_known() const { return !order_changed_ && refreshed_.size() == movers_.size(); }
    std::uint64_t refreshed(std::size_t i) const { return refreshed_[i]; }

    // Steps made short because nothing could move in them, and a switch to make every step a
    // full one (tests compare the two).
    std::uint64_t resting_steps = 0;
    bool full_steps_only = false;

  protected:
    // A step while every body the solver moves sleeps and nothing awake touches one is made
    // of the collision pass (the awake kinematic things' bounds and contacts, the broadphase's
    // own upkeep) and the pass that holds sleepers still. Bullet's islands, solver and
    // integration would change nothing there: they move only awake bodies, and what else they
    // write (a sleeper's predicted placement, island tags) is made afresh before it is read.
    void internalSingleStepSimulation(btScalar step) override;

  private:
    const std::vector<btCollisionObject*>& in_world_order();
    bool at_rest() const;
    bool contact_wakes() const;
    std::vector<btCollisionObject*> movers_;  // every collision object but scenery
    bool order_changed_ = true;               // objects came or went since movers_ was sorted
    std::vector<std::uint64_t> refreshed_;
    std::uint64_t passes_ = 0;
};

class PairFilter : public btOverlapFilterCallback {
  public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct WorldImpl {
    explicit WorldImpl(Engine& e);
    ~WorldImpl();
    WorldImpl(const WorldImpl&) = delete;
    WorldImpl& operator=(const WorldImpl&) = delete;

    Engine& engine;
    Vec3 gravity{0, -9.81f, 0};

    OrderedBulletMemory memory;  // before the first Bullet member
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    StepWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::uint64_t next_serial = 1;
    // In serial order, so every pass over them is the same from run to run.
    std::map<std::uint64_t, std::unique_ptr<ColliderRec>> colliders;
    std::map<std::uint64_t, std::unique_ptr<BodyRec>> bodies;
    // The same records as plain lists for the passes of every step, and the write-back order.
    std::vector<ColliderRec*> collider_list;
    std::vector<BodyRec*> body_list;
    std::vector<BodyRec*> writeback_order;

    std::vector<Ref<Collider>> pending_colliders;
    std::vector<Ref<RigidBody>> pending_bodies;
    bool dirty = false;       // components told us of a change; flush looks
    bool needs_sync = false;  // flush changed the structure; sync builds it
    bool delivering = false;
    std::uint64_t structure_version = ~std::uint64_t{0};

    // Pairs touching at the last step, sorted; `rested` is the round in which a pair at rest
    // was last seen.
    struct Tracked {
        PairKey key;
        std::uint64_t rested = 0;
    };
    std::vector<Tracked> tracked;
    std::uint64_t round = 0;

    // Field changes told by the setters (serials), looked at by the next sync.
    std::vector<std::uint64_t> changed_colliders, changed_bodies;
    // The records placed from each object, sorted by object, so a moved object finds them.
    struct Placed {
        const SceneObject* object = nullptr;
        BodyRec* body = nullptr;
        ColliderRec* collider = nullptr;
    };
    std::vector<Placed> placed;
    // The records placed from each moved object and everything under it, as the walk over
    // its subtree found them; kept until the structure changes (placed is made again then).
    std::unordered_map<const SceneObject*, std::vector<Placed>> placed_under;
    // Bodies written back that have objects under them: those may hold other records, so the
    // next sync looks at them as moved.
    std::vector<SceneObject*> carried;
    // Scratch of every sync and step, kept for their capacity.
    std::vector<SceneObject*> moved;
    std::vector<SceneObject*> walk;
    std::vector<BodyRec*> moved_bodies;
    std::vector<ColliderRec*> moved_statics;
    struct Contact {
        PairKey key;
        PairState state;
    };
    std::vector<Contact> contacts;
    std::vector<Tracked> next_tracked;

    // --- structure
    bool flush();  // true when it changed anything
    ColliderRec* collider_rec(Collider& c);
    BodyRec* body_rec(RigidBody& b);
    void remove_collider(ColliderRec& rec);
    void remove_body(BodyRec& rec);
    void teardown(BodyRec& rec);
    void remove_own_object(ColliderRec& rec);
    bool build_shape(ColliderRec& rec, Collider& c, const Vec3& scale);
    void build_static(ColliderRec& rec, Collider& c);
    void place_static(ColliderRec& rec, Collider& c);
    void build_body(BodyRec& rec, RigidBody& b);
    void drop_pairs(std::uint64_t serial);
    // Wakes sleeping bodies near `o`, before it goes or moves away from under them.
    void wake_around(const btCollisionObject& o);

    // --- per step
    void sync();
    static bool kind_changed(const BodyRec& rec, const RigidBody& b);
    void sync_all(bool& rebuild);
    void sync_changed(bool& rebuild);
    void sync_body(BodyRec& rec, bool& rebuild);
    void sync_static(ColliderRec& rec, bool& rebuild);
    void gather_moved(const SceneObject& root);
    void index_placements();
    bool placements_changed() const;
    void record_stamps();
    void pre_step(float dt);
    void sweep_fast();
    void write_back();
    void collect_events(std::vector<PendingEvent>& out);
    void deliver(const std::vector<PendingEvent>& events);
    void step(float dt);

    // --- queries
    // A single cast asked again (a ground probe from where it stood) answers from its last
    // result while nothing it could meet has changed: no structure, shape or scenery change
    // (each bumps cast_version), no moving object placed, sized or staged otherwise in the
    // broadphase (compared with the places below), and no tie between two colliders, whose
    // winner would depend on the broadphase tree's order of the moment.
    struct CastMemo {
        btVector3 from{0, 0, 0}, to{0, 0, 0};
        std::uint32_t mask = 0;
        std::uint64_t version = 0;  // 0: empty
        bool hit = false;
        RaycastHit result;
    };
    struct MoverPlace {
        const btCollisionObject* object = nullptr;
        btTransform world;
        btVector3 aabb_min, aabb_max, leaf_min, leaf_max;
    };
    std::array<CastMemo, 8> memos;
    std::size_t next_memo = 0;
    std::uint64_t cast_version = 1;
    std::vector<MoverPlace> mover_places;
    int leaves_moving = -1, leaves_fixed = -1;  // the broadphase's two trees
    bool movers_checked = false;                // nothing has moved them since the last look
    // Bullet moves and re-bounds only awake objects; a re-bounded one may change its place in
    // the broadphase once more in the next step. So a mover asleep now whose bounds were last
    // refreshed before the last look is where it was then, unless code placed it since
    // (which makes the next look compare them all).
    std::uint64_t movers_looked_at = 0;  // bounds passes made by the last look
    bool movers_unknown = true;
    void check_movers();
    // Hands the callback every proxy whose box the ray from `from` meets, as the broadphase's
    // rayTest would.
    void ray_walk(const btVector3& from, btBroadphaseRayCallback& callback);
    std::vector<const btDbvtNode*> ray_stack;  // kept for its capacity
    void prepare_query();
    bool raycast(const Vec3& from, const Vec3& to, int mask, RaycastHit* hit);
    // Segments from[i] to from[i] + offset, each as raycast would cast it.
    std::size_t raycasts(const std::vector<Vec3>& from, const Vec3& offset, int mask,
                         std::vector<RaycastHit>& hits);
    std::size_t raycasts(const std::vector<Vec3>& from, const Vec3& offset, int mask,
                         std::vector<RaycastPoint>& hits);
    // The highest point the segments (none going up) hit first; false when none hits.
    bool highest_hit(const std::vector<Vec3>& from, const Vec3& offset, int mask, float& top);
    // Casts a batch into `casts`, one per segment.
    void cast_batch(const std::vector<Vec3>& from, const Vec3& offset, int mask);
    // The batch's casts, unhit and sorted, and the colliders they may hit.
    void prepare_batch(const std::vector<Vec3>& from, const Vec3& offset, int mask);
    // A collider a batch may hit, placed once for all its casts, with its Bullet object's box.
    struct CastTarget {
        ColliderRec* rec = nullptr;
        const btCollisionObject* obj = nullptr;
        btTransform world;
        btMatrix3x3 to_local;  // world's basis transposed
        btVector3 aabb_min, aabb_max;
    };
    // One cast of a batch: its segment and box, and the nearest hit so far.
    struct Cast {
        btVector3 from, to, lo, hi;
        btScalar fraction = 1;
        ColliderRec* best = nullptr;
        btVector3 normal{0, 0, 0};
    };
    // Kept between batches for their capacity.
    std::vector<const btBroadphaseProxy*> cast_candidates;
    std::vector<CastTarget> cast_targets;
    std::vector<Cast> casts;
    // The casts by their boxes' low side along cast_axis.
    struct CastKey {
        btScalar lo;
        std::uint32_t index;
    };
    std::vector<CastKey> cast_keys;
    std::vector<std::uint32_t> target_order;
    int cast_axis = 0;
    btScalar cast_widest = 0;  // the widest cast box along cast_axis
    template <class Visit>
    void casts_reaching(const CastTarget& target, Visit&& visit);
    bool nearer(Cast& c, const CastTarget& target);
};

}  // namespace te::physics_detail
