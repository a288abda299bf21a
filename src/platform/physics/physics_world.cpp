#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/physics/convert.h"
#include "platform/physics/world_impl.h"

namespace te {

using physics_detail::BodyRec;
using physics_detail::ColliderRec;
using physics_detail::Owner;
using physics_detail::PairKey;
using physics_detail::PairState;
using physics_detail::PendingEvent;
using physics_detail::ShapeKey;
using physics_detail::ShapeKind;
using physics_detail::WorldImpl;

namespace physics_detail {

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const auto* a = owner_of(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const auto* b = owner_of(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return false;
    if (a->body && a->body == b->body) return false;  // parts of one body never meet
    if (a->trigger || b->trigger) return a->body || b->body;
    return a->dynamic || b->dynamic;  // static and kinematic things do not push each other
}

void StepWorld::addCollisionObject(btCollisionObject* o, int group, int mask) {
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    // Scenery: a collider of no body. Its owner is set before it joins.
    const Owner* owner = owner_of(o);
    if (!owner || owner->body) movers_.push_back(o);
    order_changed_ = true;
}

void StepWorld::removeCollisionObject(btCollisionObject* o) {
    std::erase(movers_, o);
    btDiscreteDynamicsWorld::removeCollisionObject(o);
    order_changed_ = true;
}

void StepWorld::removeRigidBody(btRigidBody* body) {
    // Bullet removes a body past removeCollisionObject.
    std::erase(movers_, static_cast<btCollisionObject*>(body));
    btDiscreteDynamicsWorld::removeRigidBody(body);
    order_changed_ = true;
}

const std::vector<btCollisionObject*>& StepWorld::in_world_order() {
    // Removals move the world's last object into the gap, so the order changes now and then;
    // only additions and removals change it.
    if (!order_changed_) return movers_;
    std::sort(movers_.begin(), movers_.end(),
              [](const btCollisionObject* a, const btCollisionObject* b) {
                  return a->getWorldArrayIndex() < b->getWorldArrayIndex();
              });
    order_changed_ = false;
    refreshed_.assign(movers_.size(), ~std::uint64_t{0});  // not known: as if just now
    return movers_;
}

void StepWorld::updateAabbs() {
    const std::vector<btCollisionObject*>& movers = in_world_order();
    ++passes_;
    if (getForceUpdateAllAabbs()) {
        btDiscreteDynamicsWorld::updateAabbs();
        refreshed_.assign(movers_.size(), ~std::uint64_t{0});
        return;
    }
    for (std::size_t i = 0; i < movers.size(); ++i)
        if (movers[i]->isActive()) {
            updateSingleAabb(movers[i]);
            refreshed_[i] = passes_;
        }
}

namespace {

// Bit for bit, the unused fourth float too: what is compared is all Bullet would write.
bool same_bits(const btVector3& a, const btVector3& b) {
    static_assert(std::is_same_v<btScalar, float>);
    for (int i = 0; i < 4; ++i)
        if (!te::same_bits(a.m_floats[i], b.m_floats[i])) return false;
    return true;
}
bool same_bits(const btTransform& a, const btTransform& b) {
    return same_bits(a.getOrigin(), b.getOrigin()) && same_bits(a.getBasis()[0], b.getBasis()[0]) &&
           same_bits(a.getBasis()[1], b.getBasis()[1]) &&
           same_bits(a.getBasis()[2], b.getBasis()[2]);
}

}  // namespace

void StepWorld::saveKinematicState(btScalar step) {
    for (btCollisionObject* o : in_world_order()) {
        btRigidBody* body = btRigidBody::upcast(o);
        if (!body || body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject())
            continue;
        // Bullet's motion of a kinematic body is worked out from its placement at the last step
        // and now; standing where it stood, with the motion that gave, nothing would change.
        const Owner* owner = owner_of(o);
        BodyRec::StillMotion* still = owner && owner->body ? &owner->body->still : nullptr;
        const btTransform& now = body->getWorldTransform();
        if (still && still->valid && still->step == step && same_bits(now, still->at) &&
            same_bits(body->getInterpolationWorldTransform(), still->at) &&
            same_bits(body->getLinearVelocity(), still->linear) &&
            same_bits(body->getAngularVelocity(), still->angular) &&
            same_bits(body->getInterpolationLinearVelocity(), still->linear) &&
            same_bits(body->getInterpolationAngularVelocity(), still->angular))
            continue;
        const bool standing = same_bits(body->getInterpolationWorldTransform(), now);
        body->saveKinematicState(step);
        if (still) {
            still->valid = standing && step != 0;
            still->at = body->getWorldTransform();
            still->linear = body->getLinearVelocity();
            still->angular = body->getAngularVelocity();
            still->step = step;
        }
    }
}

bool StepWorld::at_rest() const {
    if (full_steps_only || m_internalPreTickCallback || m_internalTickCallback ||
        m_constraints.size() > 0 || m_actions.size() > 0 || m_predictiveManifolds.size() > 0)
        return false;
    for (const btCollisionObject* o : movers_) {
        const int state = o->getActivationState();
        if (!o->isStaticOrKinematicObject()) {
            if (state != ISLAND_SLEEPING) return false;
        } else if (btRigidBody::upcast(o) && state != ISLAND_SLEEPING &&
                   state != DISABLE_DEACTIVATION) {
            return false;  // a kinematic body Bullet may yet put to sleep
        }
    }
    return true;
}

bool StepWorld::contact_wakes() const {
    // Something awake (a kinematic thing) with a manifold to a sleeping body would wake it or
    // hand the pair to the solver.
    const int n = m_dispatcher1->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = m_dispatcher1->getManifoldByIndexInternal(i);
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (a->getActivationState() != ISLAND_SLEEPING && !b->isStaticOrKinematicObject())
            return true;
        if (b->getActivationState() != ISLAND_SLEEPING && !a->isStaticOrKinematicObject())
            return true;
    }
    return false;
}

void StepWorld::internalSingleStepSimulation(btScalar step) {
    if (!at_rest()) {
        btDiscreteDynamicsWorld::internalSingleStepSimulation(step);
        return;
    }
    btDispatcherInfo& info = getDispatchInfo();
    info.m_timeStep = step;
    info.m_stepCount = 0;
    info.m_debugDraw = getDebugDrawer();
    performDiscreteCollisionDetection();
    getSolverInfo().m_timeStep = step;
    if (contact_wakes()) {
        // The rest of Bullet's step. Its motion prediction and predictive contacts come first
        // there; with every body asleep they touch only what the collision pass does not read.
        predictUnconstraintMotion(step);
        createPredictiveContacts(step);
        calculateSimulationIslands();
        solveConstraints(getSolverInfo());
        integrateTransforms(step);
        updateActions(step);
        updateActivationState(step);
        return;
    }
    updateActivationState(step);  // a sleeper given a slow velocity is held still, as ever
    ++resting_steps;
}

}  // namespace physics_detail

namespace {

constexpr float kTouching = 1e-4f;  // contact distance that counts as touching
// A body slower than this for Bullet's deactivation time (2 s) falls asleep with its island:
// it is no longer integrated, written back or tested against other sleeping things.
constexpr btScalar kSleepLinear = 0.1f;   // metres per second
constexpr btScalar kSleepAngular = 0.1f;  // radians per second

int depth_of(const SceneObject& o) {
    int d = 0;
    for (const SceneObject* p = o.parent(); p; p = p->parent())
        ++d;
    return d;
}

}  // namespace

// ---------------------------------------------------------------- construction

WorldImpl::WorldImpl(Engine& e) : engine(e) {
    world.setGravity(btVector3(0, 0, 0));  // applied per body in pre_step
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Static colliders sleep; their bounds are refreshed when they are moved.
    world.setForceUpdateAllAabbs(false);
}

WorldImpl::~WorldImpl() {
    // The Bullet world must let go of every object before the objects themselves go.
    for (auto& [serial, rec] : colliders)
        if (rec->object) world.removeCollisionObject(rec->object.get());
    for (auto& [serial, rec] : bodies)
        if (rec->rb) world.removeRigidBody(rec->rb.get());
}

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<WorldImpl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}
void PhysicsWorld::set_gravity(const Vec3& g) {
    if (!physics_detail::finite(g) || g == impl_->gravity) return;
    impl_->gravity = g;
    for (BodyRec* rec : impl_->body_list)
        if (rec->rb) rec->rb->activate(true);
}

std::size_t PhysicsWorld::world_object_count() {
    impl_->flush();
    impl_->sync();
    return static_cast<std::size_t>(impl_->world.getNumCollisionObjects());
}

std::uint64_t PhysicsWorld::resting_steps() const {
    return impl_->world.resting_steps;
}
void PhysicsWorld::set_full_steps(bool full) {
    impl_->world.full_steps_only = full;
}

// Serials follow the order in which components come alive, so event order follows the scene.
void PhysicsWorld::notify(Collider& c) {
    impl_->dirty = true;
    if (c.serial_ == 0) c.serial_ = impl_->next_serial++;
    if (!c.is_destroyed()) impl_->pending_colliders.emplace_back(&c);
}

void PhysicsWorld::notify(RigidBody& b) {
    impl_->dirty = true;
    if (b.serial_ == 0) b.serial_ = impl_->next_serial++;
    if (!b.is_destroyed()) impl_->pending_bodies.emplace_back(&b);
}

void PhysicsWorld::physics_step(float dt) {
    impl_->step(dt);
}

void PhysicsWorld::scene_unloading() {
    // The objects going now tell us one by one; what is left is brought in step afterwards.
    impl_->dirty = true;
}

void PhysicsWorld::scene_loaded() {
    impl_->flush();
    impl_->sync();
}

// ---------------------------------------------------------------- records

ColliderRec* WorldImpl::collider_rec(Collider& c) {
    if (c.serial_ == 0) c.serial_ = next_serial++;
    auto it = colliders.find(c.serial_);
    if (it != colliders.end()) return it->second.get();
    const ShapeKind kind = physics_detail::kind_of(c);
    if (kind == ShapeKind::none) return nullptr;  // a bare Collider has no shape
    auto rec = std::make_unique<ColliderRec>();
    rec->collider = Ref<Collider>(&c);
    rec->live = &c;
    rec->serial = c.serial_;
    rec->kind = kind;
    ColliderRec* raw = rec.get();
    colliders.emplace(c.serial_, std::move(rec));
    return raw;
}

BodyRec* WorldImpl::body_rec(RigidBody& b) {
    if (b.serial_ == 0) b.serial_ = next_serial++;
    auto it = bodies.find(b.serial_);
    if (it != bodies.end()) return it->second.get();
    auto rec = std::make_unique<BodyRec>();
    rec->body = Ref<RigidBody>(&b);
    rec->live = &b;
    rec->serial = b.serial_;
    BodyRec* raw = rec.get();
    bodies.emplace(b.serial_, std::move(rec));
    return raw;
}

namespace {
// Wakes every rigid body whose bounds meet the given box.
class WakeCallback : public btBroadphaseAabbCallback {
  public:
    explicit WakeCallback(const btCollisionObject* self) : self_(self) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o != self_ && !o->isStaticObject())
            if (auto* rb = btRigidBody::upcast(o); rb && !rb->isActive()) rb->activate(true);
        return true;
    }

  private:
    const btCollisionObject* self_;
};
}  // namespace

void WorldImpl::wake_around(const btCollisionObject& o) {
    const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    if (!proxy) return;
    const btVector3 margin(btScalar(0.05), btScalar(0.05), btScalar(0.05));
    WakeCallback cb(&o);
    broadphase.aabbTest(proxy->m_aabbMin - margin, proxy->m_aabbMax + margin, cb);
}

void WorldImpl::remove_own_object(ColliderRec& rec) {
    if (!rec.object) return;
    // What rested on it must fall.
    wake_around(*rec.object);
    world.removeCollisionObject(rec.object.get());
    rec.object.reset();
}

void WorldImpl::teardown(BodyRec& rec) {
    if (rec.rb) {
        // Keep the motion for the rebuilt body (or for a later return to the world).
        if (RigidBody* b = rec.body.get(); b && !rec.kinematic) {
            b->velocity_cache_ = physics_detail::to_vec(rec.rb->getLinearVelocity());
            b->angular_cache_ = physics_detail::to_vec(rec.rb->getAngularVelocity());
        }
        wake_around(*rec.rb);
        world.removeRigidBody(rec.rb.get());
        rec.rb.reset();
    }
    for (ColliderRec* t : rec.triggers)
        remove_own_object(*t);
    for (ColliderRec* c : rec.children)
        c->child_index = -1;
    rec.children.clear();
    rec.triggers.clear();
    rec.compound.reset();  // after the body: it held the compound
    rec.dirty = true;
}

void WorldImpl::drop_pairs(std::uint64_t serial) {
    std::erase_if(tracked,
                  [serial](const Tracked& t) { return t.key.a == serial || t.key.b == serial; });
}

void WorldImpl::remove_collider(ColliderRec& rec) {
    if (rec.body) {
        teardown(*rec.body);
        std::erase(rec.body->members, &rec);
        rec.body = nullptr;
    }
    remove_own_object(rec);
    drop_pairs(rec.serial);
}

void WorldImpl::remove_body(BodyRec& rec) {
    teardown(rec);
    for (ColliderRec* m : rec.members) {
        m->body = nullptr;
        m->dirty = true;
    }
    rec.members.clear();
    drop_pairs(rec.serial);
}

// ---------------------------------------------------------------- structure

bool WorldImpl::flush() {
    const std::uint64_t version = engine.scene().structure_version();
    if (!dirty && version == structure_version) return false;
    dirty = false;
    structure_version = version;
    ++cast_version;
    movers_unknown = true;

    // Newly live components.
    auto new_bodies = std::move(pending_bodies);
    pending_bodies.clear();
    for (auto& r : new_bodies)
        if (RigidBody* b = r.get(); b && b->is_active_and_enabled()) body_rec(*b);
    auto new_colliders = std::move(pending_colliders);
    pending_colliders.clear();
    for (auto& r : new_colliders)
        if (Collider* c = r.get(); c && c->is_active_and_enabled()) collider_rec(*c);

    // Those that left: destroyed, disabled, or on an inactive object.
    for (auto it = bodies.begin(); it != bodies.end();) {
        RigidBody* b = it->second->body.get();
        if (b && b->is_active_and_enabled()) {
            ++it;
            continue;
        }
        remove_body(*it->second);
        it = bodies.erase(it);
    }
    for (auto it = colliders.begin(); it != colliders.end();) {
        Collider* c = it->second->collider.get();
        if (c && c->is_active_and_enabled()) {
            ++it;
            continue;
        }
        remove_collider(*it->second);
        it = colliders.erase(it);
    }

    // Which body each collider moves with: parenting may have changed it.
    for (auto& [serial, rec] : bodies) {
        rec->members.clear();
        if (RigidBody* b = rec->body.get()) rec->depth = depth_of(b->object());
    }
    for (auto& [serial, rec] : colliders) {
        Collider* c = rec->collider.get();
        BodyRec* wanted = nullptr;
        if (RigidBody* b = c->attached_body()) wanted = body_rec(*b);
        if (wanted) wanted->members.push_back(rec.get());
        if (wanted != rec->body) {
            rec->dirty = true;
            if (rec->body) rec->body->dirty = true;
            if (wanted) wanted->dirty = true;
            rec->body = wanted;
        }
    }
    // A body just created above may have missed its depth.
    writeback_order.clear();
    body_list.clear();
    collider_list.clear();
    for (auto& [serial, rec] : bodies) {
        if (RigidBody* b = rec->body.get()) rec->depth = depth_of(b->object());
        writeback_order.push_back(rec.get());
        body_list.push_back(rec.get());
    }
    for (auto& [serial, rec] : colliders)
        collider_list.push_back(rec.get());
    std::stable_sort(writeback_order.begin(), writeback_order.end(),
                     [](const BodyRec* x, const BodyRec* y) { return x->depth < y->depth; });
    index_placements();
    needs_sync = true;
    return true;
}

bool WorldImpl::build_shape(ColliderRec& rec, Collider& c, const Vec3& raw_scale) {
    using physics_detail::finite;
    rec.shape.reset();
    rec.mesh_array.reset();
    rec.mesh_vertices.clear();
    rec.mesh_indices.clear();
    rec.key = physics_detail::key_of(c, rec.kind);
    rec.scale = physics_detail::key_value(raw_scale);
    const Vec3 s = finite(raw_scale) ? glm::abs(raw_scale) : Vec3(1);
    constexpr float kMin = 1e-4f;  // degenerate sizes become tiny, never zero or NaN
    auto size = [](float v) { return std::isfinite(v) ? std::fabs(v) : 0.0f; };

    switch (rec.kind) {
        case ShapeKind::box: {
            const auto& box = static_cast<const BoxCollider&>(c);
            const btVector3 half(std::max(kMin, size(box.size().x) * s.x * 0.5f),
                                 std::max(kMin, size(box.size().y) * s.y * 0.5f),
                                 std::max(kMin, size(box.size().z) * s.z * 0.5f));
            auto shape = std::make_unique<btBoxShape>(half);
            // Bullet rounds box edges by the margin; keep it well inside small boxes.
            shape->setMargin(std::min(btScalar(0.04), half[half.minAxis()] * btScalar(0.2)));
            rec.half_extents = half;
            rec.shape = std::move(shape);
            return true;
        }
        case ShapeKind::sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            const float r = std::max(kMin, size(sphere.radius()) * std::max({s.x, s.y, s.z}));
            rec.half_extents = btVector3(r, r, r);
            rec.shape = std::make_unique<btSphereShape>(r);
            return true;
        }
        case ShapeKind::capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            const int axis = cap.direction() >= 0 && cap.direction() <= 2 ? cap.direction() : 1;
            const float along = s[axis];
            const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            const float r = std::max(kMin, size(cap.radius()) * across);
            const float h = size(cap.height()) * along;
            const float cylinder = std::max(0.0f, h - 2 * r);
            rec.axis = axis;
            rec.capsule_radius = r;
            rec.capsule_half = cylinder * 0.5f;
            if (axis == 0)
                rec.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            else if (axis == 2)
                rec.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            else
                rec.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            return true;
        }
        case ShapeKind::mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            const Vec3 signed_scale = finite(raw_scale) ? raw_scale : Vec3(1);
            const int n = static_cast<int>(mesh.vertices().size());
            for (size_t t = 0; t + 2 < mesh.triangles().size(); t += 3) {
                bool ok = true;
                for (size_t k = 0; k < 3; ++k) {
                    const int i = mesh.triangles()[t + k];
                    ok = ok && i >= 0 && i < n && finite(mesh.vertices()[static_cast<size_t>(i)]);
                }
                if (!ok) continue;
                for (size_t k = 0; k < 3; ++k)
                    rec.mesh_indices.push_back(mesh.triangles()[t + k]);
            }
            if (rec.mesh_indices.empty()) return false;
            rec.mesh_vertices.reserve(mesh.vertices().size() * 3);
            for (const Vec3& v : mesh.vertices()) {
                const Vec3 w = finite(v) ? v * signed_scale : Vec3(0);
                rec.mesh_vertices.insert(rec.mesh_vertices.end(), {w.x, w.y, w.z});
            }
            rec.mesh_array = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(rec.mesh_indices.size() / 3), rec.mesh_indices.data(),
                static_cast<int>(3 * sizeof(int)), n, rec.mesh_vertices.data(),
                static_cast<int>(3 * sizeof(btScalar)));
            rec.shape = std::make_unique<btBvhTriangleMeshShape>(rec.mesh_array.get(), true);
            return true;
        }
        case ShapeKind::none:
            break;
    }
    return false;
}

void WorldImpl::build_static(ColliderRec& rec, Collider& c) {
    remove_own_object(rec);
    rec.dirty = false;
    rec.stamp = c.object().transform().world_stamp();
    if (!build_shape(rec, c, c.object().transform().lossy_scale())) return;
    rec.object = std::make_unique<btCollisionObject>();
    rec.object->setCollisionShape(rec.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (rec.key.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    rec.object->setCollisionFlags(flags);
    rec.owner = Owner{&rec, nullptr, rec.key.trigger, false};
    rec.object->setUserPointer(&rec.owner);
    const btTransform t = physics_detail::collider_world(c);
    rec.object->setWorldTransform(physics_detail::finite(t) ? t : btTransform::getIdentity());
    world.addCollisionObject(rec.object.get(), btBroadphaseProxy::DefaultFilter,
                             btBroadphaseProxy::AllFilter);
    rec.object->forceActivationState(ISLAND_SLEEPING);
    wake_around(*rec.object);  // a zone placed around a sleeping body is entered
}

void WorldImpl::place_static(ColliderRec& rec, Collider& c) {
    rec.stamp = c.object().transform().world_stamp();
    if (!rec.object) return;
    ++cast_version;
    const btTransform t = physics_detail::collider_world(c);
    if (!physics_detail::finite(t)) return;  // a broken placement keeps the last good one
    wake_around(*rec.object);                // what rested on it at the old place
    rec.object->setWorldTransform(t);
    world.updateSingleAabb(rec.object.get());
    wake_around(*rec.object);
}

void WorldImpl::build_body(BodyRec& rec, RigidBody& b) {
    teardown(rec);
    rec.dirty = false;
    rec.kinematic = b.is_kinematic_;
    rec.freeze = b.freeze_rotation_;
    rec.mass = physics_detail::safe_mass(b.mass_);
    b.mass_ = rec.mass;

    const btTransform body_t = physics_detail::object_world(b.object());
    const btTransform inv = body_t.inverse();
    rec.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(rec.members.size()));
    for (ColliderRec* m : rec.members) {
        Collider* c = m->collider.get();
        m->dirty = false;
        remove_own_object(*m);  // it may have been static scenery until now
        if (!c) continue;
        m->stamp = c->object().transform().world_stamp();
        if (m->kind == ShapeKind::mesh) {
            m->key = physics_detail::key_of(*c, m->kind);
            m->shape.reset();
            if (!m->mesh_warned)
                log_warning("MeshCollider on '" + c->object().name() +
                            "' moves with a rigid body; mesh colliders are static scenery only, "
                            "so it is left out");
            m->mesh_warned = true;
            continue;
        }
        if (!build_shape(*m, *c, c->object().transform().lossy_scale())) continue;
        m->local = inv * physics_detail::collider_world(*c);
        if (!physics_detail::finite(m->local)) m->local = btTransform::getIdentity();
        if (m->key.trigger) {
            m->object = std::make_unique<btCollisionObject>();
            m->object->setCollisionShape(m->shape.get());
            m->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                         btCollisionObject::CF_NO_CONTACT_RESPONSE);
            m->owner = Owner{m, &rec, true, !rec.kinematic};
            m->object->setUserPointer(&m->owner);
            m->object->setWorldTransform(body_t * m->local);
            world.addCollisionObject(m->object.get(), btBroadphaseProxy::DefaultFilter,
                                     btBroadphaseProxy::AllFilter);
            m->object->forceActivationState(DISABLE_DEACTIVATION);
            rec.triggers.push_back(m);
        } else {
            m->child_index = static_cast<int>(rec.children.size());
            rec.compound->addChildShape(m->local, m->shape.get());
            rec.children.push_back(m);
        }
    }

    btVector3 inertia(0, 0, 0);
    const btScalar mass = rec.kinematic ? 0 : rec.mass;
    if (!rec.kinematic && !rec.children.empty()) rec.compound->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, rec.compound.get(), inertia);
    info.m_linearDamping = 0;  // drag is ours, see pre_step
    info.m_angularDamping = 0;
    rec.rb = std::make_unique<btRigidBody>(info);
    rec.rb->setWorldTransform(physics_detail::finite(body_t) ? body_t : btTransform::getIdentity());
    rec.rb->setInterpolationWorldTransform(rec.rb->getWorldTransform());
    if (rec.kinematic) {
        rec.rb->setCollisionFlags(rec.rb->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        b.velocity_cache_ = Vec3(0);
        b.angular_cache_ = Vec3(0);
    } else {
        rec.rb->setLinearVelocity(physics_detail::to_bt(b.velocity_cache_));
        rec.rb->setAngularVelocity(rec.freeze ? btVector3(0, 0, 0)
                                              : physics_detail::to_bt(b.angular_cache_));
    }
    rec.ccd_threshold = 0;
    if (!rec.kinematic && !rec.children.empty()) {
        // A body moving more than half its smallest size in a step is swept, see sweep_fast().
        btVector3 lo, hi;
        rec.compound->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 extent = hi - lo;
        rec.ccd_threshold = extent[extent.minAxis()] * btScalar(0.5);
    }
    if (rec.freeze) rec.rb->setAngularFactor(0);
    rec.owner = Owner{nullptr, &rec, false, !rec.kinematic};
    rec.rb->setUserPointer(&rec.owner);
    world.addRigidBody(rec.rb.get(), btBroadphaseProxy::DefaultFilter,
                       btBroadphaseProxy::AllFilter);
    // Kinematic bodies stay awake: Bullet cannot tell when code stops moving them, so what
    // touches one does not sleep either.
    rec.rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
    rec.rb->forceActivationState(rec.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    rec.rb->setGravity(btVector3(0, 0, 0));
    rec.stamp = b.object().transform().world_stamp();
}

// ---------------------------------------------------------------- per step

void WorldImpl::sync() {
    // Moves since the last look; a full pass looks at everything anyway.
    engine.scene().take_moved(moved);
    bool rebuild = false;
    if (needs_sync)
        sync_all(rebuild);
    else
        sync_changed(rebuild);
    needs_sync = false;
    carried.clear();
    changed_bodies.clear();
    changed_colliders.clear();

    if (rebuild) {
        ++cast_version;
        movers_unknown = true;
        // Bodies let go of their children's shapes before any shape is rebuilt.
        for (BodyRec* rec : body_list)
            if (rec->dirty) teardown(*rec);
        for (ColliderRec* rec : collider_list)
            if (rec->dirty && !rec->body)
                if (Collider* c = rec->collider.get()) build_static(*rec, *c);
        for (BodyRec* rec : body_list)
            if (rec->dirty)
                if (RigidBody* b = rec->body.get()) build_body(*rec, *b);
    }
}

// What the body was built as differs from its fields now.
bool WorldImpl::kind_changed(const BodyRec& rec, const RigidBody& b) {
    return b.is_kinematic_ != rec.kinematic || b.freeze_rotation_ != rec.freeze ||
           physics_detail::safe_mass(b.mass_) != rec.mass;
}

// After a change of structure: every record is looked at.
void WorldImpl::sync_all(bool& rebuild) {
    for (BodyRec* rec : body_list) {
        RigidBody* b = rec->body.get();
        if (!b) {
            dirty = true;  // gone without a word; the next flush drops it
            continue;
        }
        if (!rec->rb || kind_changed(*rec, *b)) rec->dirty = true;
        sync_body(*rec, rebuild);
    }
    for (ColliderRec* rec : collider_list) {
        Collider* c = rec->collider.get();
        if (!c) {
            dirty = true;
            continue;
        }
        if (!(physics_detail::key_of(*c, rec->kind) == rec->key)) {
            rec->dirty = true;
            if (rec->body) rec->body->dirty = true;
        }
        sync_static(*rec, rebuild);
    }
}

// Between changes of structure: only what the setters told of and the objects that moved, in
// the order of a full pass, so Bullet sees the same calls.
void WorldImpl::sync_changed(bool& rebuild) {
    moved_bodies.clear();
    moved_statics.clear();
    for (SceneObject* o : carried)
        if (!o->is_destroyed()) moved.push_back(o);
    for (SceneObject* o : moved)
        gather_moved(*o);
    for (std::uint64_t serial : changed_bodies) {
        auto it = bodies.find(serial);
        if (it == bodies.end()) continue;
        BodyRec& rec = *it->second;
        RigidBody* b = rec.body.get();
        if (!b) continue;
        if (kind_changed(rec, *b)) {
            rec.dirty = true;
            rebuild = true;
        }
    }
    auto by_serial = [](const auto* x, const auto* y) { return x->serial < y->serial; };
    std::sort(moved_bodies.begin(), moved_bodies.end(), by_serial);
    moved_bodies.erase(std::unique(moved_bodies.begin(), moved_bodies.end()), moved_bodies.end());
    for (BodyRec* rec : moved_bodies)
        sync_body(*rec, rebuild);

    for (std::uint64_t serial : changed_colliders) {
        auto it = colliders.find(serial);
        if (it == colliders.end()) continue;
        ColliderRec& rec = *it->second;
        Collider* c = rec.collider.get();
        if (!c || physics_detail::key_of(*c, rec.kind) == rec.key) continue;
        rec.dirty = true;
        if (rec.body) rec.body->dirty = true;
        rebuild = true;
    }
    std::sort(moved_statics.begin(), moved_statics.end(), by_serial);
    moved_statics.erase(std::unique(moved_statics.begin(), moved_statics.end()),
                        moved_statics.end());
    for (ColliderRec* rec : moved_statics)
        sync_static(*rec, rebuild);
}

// The records placed from `root` and from every object under it.
void WorldImpl::gather_moved(const SceneObject& root) {
    auto [found, fresh] = placed_under.try_emplace(&root);
    std::vector<Placed>& under = found->second;
    if (fresh) {
        auto by_object = [](const Placed& p, const SceneObject* o) { return p.object < o; };
        walk.clear();
        walk.push_back(const_cast<SceneObject*>(&root));
        while (!walk.empty()) {
            const SceneObject* o = walk.back();
            walk.pop_back();
            for (auto it = std::lower_bound(placed.begin(), placed.end(), o, by_object);
                 it != placed.end() && it->object == o; ++it)
                under.push_back(*it);
            walk.insert(walk.end(), o->children().begin(), o->children().end());
        }
    }
    // The callers sort and thin these out by serial, so their order does not matter.
    for (const Placed& p : under) {
        if (p.body) moved_bodies.push_back(p.body);
        if (ColliderRec* c = p.collider) {
            if (c->body)
                moved_bodies.push_back(c->body);
            else
                moved_statics.push_back(c);
        }
    }
}

// Which records each object places, and the objects whose writes the scene must tell of: the
// records' own and every parent above them.
void WorldImpl::index_placements() {
    Scene& scene = engine.scene();
    placed.clear();
    placed_under.clear();
    auto watch = [&](SceneObject& o) {
        for (SceneObject* p = &o; p; p = p->parent())
            scene.watch_placement(*p);
    };
    for (BodyRec* rec : body_list)
        if (RigidBody* b = rec->body.get()) {
            placed.push_back(Placed{&b->object(), rec, nullptr});
            watch(b->object());
        }
    for (ColliderRec* rec : collider_list)
        if (Collider* c = rec->collider.get()) {
            placed.push_back(Placed{&c->object(), nullptr, rec});
            watch(c->object());
        }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& x, const Placed& y) { return x.object < y.object; });
}

void WorldImpl::sync_body(BodyRec& rec, bool& rebuild) {
    if (rec.dirty) {
        rebuild = true;
        return;
    }
    RigidBody* b = rec.body.get();
    if (!b) return;
    // Moved by game code (or by a parent), or one of its parts moved on it.
    const std::uint64_t stamp = b->object().transform().world_stamp();
    bool moved_here = stamp != rec.stamp;
    for (ColliderRec* m : rec.members) {
        if (moved_here) break;
        Collider* c = m->collider.get();
        moved_here = c && c->object().transform().world_stamp() != m->stamp;
    }
    if (!moved_here) return;
    // Code places the same things where they were every step; only a real move is a change
    // for the casts.
    const btTransform before = rec.rb->getWorldTransform();
    const btBroadphaseProxy* proxy = rec.rb->getBroadphaseHandle();
    const btVector3 lo = proxy ? proxy->m_aabbMin : btVector3(0, 0, 0);
    const btVector3 hi = proxy ? proxy->m_aabbMax : btVector3(0, 0, 0);
    const btTransform t = physics_detail::object_world(b->object());
    if (physics_detail::finite(t)) {
        rec.rb->setWorldTransform(t);
        rec.rb->setInterpolationWorldTransform(t);
    }
    // Placed by code: it and what it touches (a moved kinematic platform) wake.
    rec.rb->activate(true);
    wake_around(*rec.rb);
    rec.stamp = stamp;
    const btTransform inv = rec.rb->getWorldTransform().inverse();
    bool reshaped = false;
    for (ColliderRec* m : rec.members) {
        Collider* c = m->collider.get();
        if (!c || !m->shape) continue;
        const Transform& ct = c->object().transform();
        m->stamp = ct.world_stamp();
        if (physics_detail::key_value(ct.lossy_scale()) != m->scale) {
            rec.dirty = true;  // rebuilt below with the new size
            rebuild = true;
            break;
        }
        const btTransform local = inv * physics_detail::collider_world(*c);
        if (!physics_detail::finite(local)) continue;
        if (local.getOrigin() == m->local.getOrigin() &&
            local.getRotation() == m->local.getRotation())
            continue;
        m->local = local;
        if (m->child_index >= 0) {
            rec.compound->updateChildTransform(m->child_index, local, false);
            reshaped = true;
        }
    }
    if (reshaped) {
        rec.compound->recalculateLocalAabb();
        ++cast_version;
        movers_unknown = true;
    }
    if (!rec.dirty) world.updateSingleAabb(rec.rb.get());
    const btTransform& after = rec.rb->getWorldTransform();
    if (!(after.getOrigin() == before.getOrigin()) || !(after.getBasis() == before.getBasis()) ||
        (proxy && (!(proxy->m_aabbMin == lo) || !(proxy->m_aabbMax == hi)))) {
        movers_checked = false;
        movers_unknown = true;
    }
}

void WorldImpl::sync_static(ColliderRec& rec, bool& rebuild) {
    if (rec.dirty) {
        rebuild = true;
        return;
    }
    if (rec.body) return;  // placed with its body
    Collider* c = rec.collider.get();
    if (!c) return;
    const Transform& t = c->object().transform();
    if (t.world_stamp() == rec.stamp) return;
    if (physics_detail::key_value(t.lossy_scale()) != rec.scale) {
        rec.dirty = true;
        rebuild = true;
    } else {
        place_static(rec, *c);
    }
}

bool WorldImpl::placements_changed() const {
    return engine.scene().any_moved() || !carried.empty() || !changed_bodies.empty() ||
           !changed_colliders.empty();
}

void WorldImpl::pre_step(float dt) {
    using physics_detail::to_bt;
    using physics_detail::to_vec;
    for (BodyRec* rec : body_list) {
        RigidBody* b = rec->live;
        if (!rec->rb) continue;
        const btTransform& t = rec->rb->getWorldTransform();
        rec->start = t;
        if (rec->kinematic) {
            b->pending_dv_ = Vec3(0);
            b->pending_accel_ = Vec3(0);
        } else if (!rec->rb->isActive() &&
                   (b->pending_dv_ != Vec3(0) || b->pending_accel_ != Vec3(0))) {
            rec->rb->activate(true);  // a force or an impulse wakes the body
        }
        rec->awake = rec->rb->isActive();
        // The body's triggers sleep with it.
        for (ColliderRec* trig : rec->triggers)
            if (trig->object) {
                trig->object->forceActivationState(rec->awake ? ACTIVE_TAG : ISLAND_SLEEPING);
                if (rec->awake) trig->object->setWorldTransform(t * trig->local);
            }
        if (rec->kinematic || !rec->awake) continue;
        const Vec3 g = b->use_gravity_ ? gravity : Vec3(0);
        const float drag = std::isfinite(b->drag_) ? std::max(0.0f, b->drag_) : 0.0f;
        const float angular_drag =
            std::isfinite(b->angular_drag_) ? std::max(0.0f, b->angular_drag_) : 0.0f;
        Vec3 v = to_vec(rec->rb->getLinearVelocity());
        v = (v + b->pending_dv_ + (b->pending_accel_ + g) * dt) / (1.0f + drag * dt);
        Vec3 w = to_vec(rec->rb->getAngularVelocity()) / (1.0f + angular_drag * dt);
        if (rec->freeze) w = Vec3(0);
        b->pending_dv_ = Vec3(0);
        b->pending_accel_ = Vec3(0);
        rec->rb->setLinearVelocity(to_bt(v));
        rec->rb->setAngularVelocity(to_bt(w));
    }
}

namespace {

// Scenery and kinematic bodies in the way of a fast body's part. Hits that graze or face away
// are left to the contacts, so a car speeding along the ground is not held by it.
class SweepCallback : public btCollisionWorld::ClosestConvexResultCallback {
  public:
    SweepCallback(const BodyRec* self, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self_(self), dir_((to - from).normalized()) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Owner* o =
            physics_detail::owner_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!o || o->trigger || o->dynamic) return false;
        return o->body != self_;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool in_world) override {
        const btVector3 n =
            in_world ? r.m_hitNormalLocal
                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(dir_) > btScalar(-0.1)) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, in_world);
    }

  private:
    const BodyRec* self_;
    btVector3 dir_;
};

}  // namespace

void WorldImpl::sweep_fast() {
    // Bullet sweeps only single convex bodies; ours are compounds, so we sweep their parts.
    for (BodyRec* rec : body_list) {
        if (!rec->rb || rec->kinematic || rec->ccd_threshold <= 0) continue;
        const btVector3 from = rec->start.getOrigin();
        const btVector3 to = rec->rb->getWorldTransform().getOrigin();
        const btVector3 motion = to - from;
        if (motion.length2() <= rec->ccd_threshold * rec->ccd_threshold) continue;
        btScalar fraction = 1;
        for (ColliderRec* part : rec->children) {
            const auto* convex = dynamic_cast<const btConvexShape*>(part->shape.get());
            if (!convex) continue;
            const btTransform a = rec->start * part->local;
            btTransform b = a;
            b.setOrigin(a.getOrigin() + motion);
            SweepCallback cb(rec, a.getOrigin(), b.getOrigin());
            world.convexSweepTest(convex, a, b, cb);
            if (cb.hasHit()) fraction = std::min(fraction, cb.m_closestHitFraction);
        }
        if (fraction >= 1) continue;
        // Stop a little past the touch: Bullet's box contacts need an overlap, and the next
        // step's contact then stops the body (and counts as a collision begun).
        const btScalar length = motion.length();
        const btScalar overlap = std::min(btScalar(0.02), rec->ccd_threshold * btScalar(0.25));
        fraction = std::min(btScalar(1), fraction + overlap / length);
        btTransform t = rec->rb->getWorldTransform();
        t.setOrigin(from + motion * fraction);
        rec->rb->setWorldTransform(t);
        rec->rb->setInterpolationWorldTransform(t);
        world.updateSingleAabb(rec->rb.get());
    }
}

void WorldImpl::write_back() {
    for (BodyRec* rec : writeback_order) {
        // Asleep before and after the step: it has not moved.
        if (!rec->rb || rec->kinematic || (!rec->awake && !rec->rb->isActive())) continue;
        RigidBody* b = rec->live;
        const btTransform& t = rec->rb->getWorldTransform();
        b->object().transform().set_position_and_rotation(physics_detail::to_vec(t.getOrigin()),
                                                          physics_detail::to_quat(t.getRotation()));
    }
    record_stamps();
}

void WorldImpl::record_stamps() {
    for (BodyRec* rec : body_list) {
        if (rec->kinematic || !rec->rb || (!rec->awake && !rec->rb->isActive())) continue;
        rec->stamp = rec->live->object().transform().world_stamp();
        for (ColliderRec* m : rec->members)
            m->stamp = m->live->object().transform().world_stamp();
    }
    // The list now holds only the objects written back above, whose records are up to date;
    // what hangs under them may hold other records that moved with them.
    engine.scene().take_moved(moved);
    for (SceneObject* o : moved)
        if (!o->children().empty()) carried.push_back(o);
}

void WorldImpl::collect_events(std::vector<PendingEvent>& out) {
    contacts.clear();
    ++round;
    auto resolve = [](const Owner* o, int index) -> ColliderRec* {
        if (o->collider) return o->collider;
        if (!o->body || index < 0 || index >= static_cast<int>(o->body->children.size()))
            return nullptr;
        return o->body->children[static_cast<size_t>(index)];
    };
    // Bullet refreshes a pair's contacts only when one side was awake in the step's collision
    // pass; the contacts of a pair at rest are those of an earlier step.
    auto awake = [](const Owner* o) { return o->body && o->body->awake; };
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const Owner* o0 = physics_detail::owner_of(m->getBody0());
        const Owner* o1 = physics_detail::owner_of(m->getBody1());
        if (!o0 || !o1) continue;
        const bool at_rest = !awake(o0) && !awake(o1);
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            ColliderRec* c0 = resolve(o0, pt.m_index0);
            ColliderRec* c1 = resolve(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0->body && c0->body == c1->body) continue;
            const bool trigger = c0->key.trigger || c1->key.trigger;
            if (trigger) {
                if (!c0->body && !c1->body) continue;
            } else {
                const bool moving0 = c0->body && !c0->body->kinematic;
                const bool moving1 = c1->body && !c1->body->kinematic;
                if (!moving0 && !moving1) continue;
            }
            auto actor = [trigger](const ColliderRec* c) {
                if (trigger && c->key.trigger) return c->serial;
                return c->body ? c->body->serial : c->serial;
            };
            std::uint64_t a0 = actor(c0), a1 = actor(c1);
            if (a0 == a1) continue;
            if (a0 > a1) {
                std::swap(a0, a1);
                std::swap(c0, c1);
            }
            const PairKey key{a0, a1, trigger};
            if (at_rest) {
                // One pair per manifold: its state stays what it was.
                auto it =
                    std::lower_bound(tracked.begin(), tracked.end(), key,
                                     [](const Tracked& t, const PairKey& k) { return t.key < k; });
                if (it != tracked.end() && it->key == key) it->rested = round;
                break;
            }
            const bool touching = pt.getDistance() <= kTouching;
            if (!contacts.empty() && contacts.back().key == key) {
                PairState& st = contacts.back().state;
                if (std::pair(c0->serial, c1->serial) < std::pair(st.rep_a, st.rep_b)) {
                    st.a = c0;
                    st.b = c1;
                    st.rep_a = c0->serial;
                    st.rep_b = c1->serial;
                }
                st.touching = st.touching || touching;
            } else {
                contacts.push_back(
                    Contact{key, PairState{c0, c1, c0->serial, c1->serial, touching}});
            }
        }
    }
    // One entry per pair, in pair order: the represented colliders are the lowest serials.
    std::sort(contacts.begin(), contacts.end(), [](const Contact& x, const Contact& y) {
        if (x.key != y.key) return x.key < y.key;
        return std::pair(x.state.rep_a, x.state.rep_b) < std::pair(y.state.rep_a, y.state.rep_b);
    });
    // A pair begins when it first touches, and lasts while Bullet keeps its contact points;
    // both lists are in pair order, so one walk over them makes the next list.
    next_tracked.clear();
    size_t t = 0;
    auto keep_rested_before = [&](const PairKey* key) {
        for (; t < tracked.size() && (!key || tracked[t].key < *key); ++t)
            if (tracked[t].rested == round) next_tracked.push_back(Tracked{tracked[t].key});
    };
    for (size_t i = 0; i < contacts.size();) {
        const Contact& first = contacts[i];
        bool touching = false;
        size_t j = i;
        for (; j < contacts.size() && contacts[j].key == first.key; ++j)
            touching = touching || contacts[j].state.touching;
        i = j;
        keep_rested_before(&first.key);
        const bool was = t < tracked.size() && tracked[t].key == first.key;
        if (was) ++t;
        if (!was && !touching) continue;
        next_tracked.push_back(Tracked{first.key});
        if (!was)
            out.push_back(
                PendingEvent{first.key.trigger, first.state.a->collider, first.state.b->collider});
    }
    keep_rested_before(nullptr);
    tracked.swap(next_tracked);
}

void WorldImpl::deliver(const std::vector<PendingEvent>& events) {
    delivering = true;
    for (const PendingEvent& ev : events) {
        for (int side = 0; side < 2; ++side) {
            const Ref<Collider>& self = side == 0 ? ev.a : ev.b;
            const Ref<Collider>& other = side == 0 ? ev.b : ev.a;
            Collider* sc = self.get();
            if (!sc || !other) break;  // an earlier handler destroyed one of them
            // The collider's object, and its body's when that is another one.
            Ref<SceneObject> targets[2] = {Ref<SceneObject>(&sc->object()), {}};
            if (RigidBody* body = sc->attached_body(); body && &body->object() != &sc->object())
                targets[1] = Ref<SceneObject>(&body->object());
            for (const Ref<SceneObject>& target : targets) {
                SceneObject* o = target.get();
                if (!o) continue;
                std::vector<Ref<Component>> comps;
                comps.reserve(o->components().size());
                for (auto& c : o->components())
                    comps.emplace_back(c.get());
                for (const Ref<Component>& r : comps) {
                    Collider* oc = other.get();
                    if (!self || !oc) break;
                    Component* c = r.get();
                    if (!c || !c->is_active_and_enabled()) continue;
                    const ContactEvent e{other, Ref<SceneObject>(&oc->object()), self};
                    if (ev.trigger)
                        c->on_trigger_enter(e);
                    else
                        c->on_collision_begin(e);
                }
            }
        }
    }
    delivering = false;
}

void WorldImpl::step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    flush();
    sync();
    pre_step(dt);
    // One step of exactly dt: no sub-steps, no interpolation, the same result every run.
    world.stepSimulation(dt, 0, dt);
    sweep_fast();
    movers_checked = false;
    write_back();
    std::vector<PendingEvent> events;
    collect_events(events);
    deliver(events);
    // What the handlers changed reaches the world now.
    flush();
}

void PhysicsWorld::register_type(Registry& r) {
    // Casts and bodies find the world from the scene load on, whatever the scene holds.
    r.scene_system<PhysicsWorld>();
}

}  // namespace te
