/*
 * Carries settings, velocities and forces from the body and collider components to the Bullet
 * world. Enabling, disabling and destroying notify the PhysicsWorld, while shape edits and changes
 * of mass, kinematic state or frozen rotation queue the component's serial in the world's lists;
 * serial 0 means there is nothing built to update. Velocities go straight to the Bullet body where
 * there is one, with a cache standing in until then. Forces are only summed up here, in pending
 * fields. The last part registers the types with the same setters, so loaded values pass the same
 * checks.
 */
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/convert.h"
#include "platform/physics/world_impl.h"

namespace te {

namespace {

// Callers give and get angular velocity in degrees per second; the cache and Bullet hold radians.
constexpr float kDegToRad = 0.017453292519943295f;

bool finite(const Vec3& v) {
    return physics_detail::finite(v);
}

// The body's Bullet body while it is in the world and moved by the solver, else nullptr (the
// motion then lives in the component's cache until the body is built).
btRigidBody* bullet_body(physics_detail::WorldImpl* impl, std::uint64_t serial) {
    if (!impl || serial == 0) return nullptr;
    auto it = impl->bodies.find(serial);
    if (it == impl->bodies.end() || it->second->kinematic) return nullptr;
    // The world's entry keeps ownership, so the methods here look the body up on each call and do
    // not store the pointer.
    return it->second->rb.get();
}

// Slow enough to count towards falling asleep. A slow body given another slow velocity (a
// walker standing, held at rest by its mover every step) is not woken, nor is its count
// started again: it falls asleep like any body at rest. Anything faster wakes it.
bool slow(const btRigidBody& rb, const btVector3& v, const btVector3& w) {
    // Bullet's thresholds are speeds, so they are squared to compare with squared lengths. Both
    // the linear and the angular part must be below their limit.
    const btScalar linear = rb.getLinearSleepingThreshold();
    const btScalar angular = rb.getAngularSleepingThreshold();
    return v.length2() < linear * linear && w.length2() < angular * angular;
}

}  // namespace

// ---------------------------------------------------------------- RigidBody

PhysicsWorld* RigidBody::world() const {
    // Can be null, so the methods here test the result before using it.
    return engine().find_system<PhysicsWorld>();
}

void RigidBody::changed() {
    // Not yet in a world: it is built from its fields when it joins one.
    if (serial_ == 0) return;
    // A serial is queued and not a pointer, so the entry cannot dangle if the component is
    // destroyed first. Several edits in a row queue it several times.
    if (PhysicsWorld* w = world()) w->impl_->changed_bodies.push_back(serial_);
}

void RigidBody::on_enable() {
    engine().system<PhysicsWorld>().notify(*this);
}
void RigidBody::on_disable() {
    // Without a world there is nothing to leave, so none is looked for beyond this.
    if (PhysicsWorld* w = world()) w->notify(*this);
}
void RigidBody::on_destroy() {
    if (PhysicsWorld* w = world()) w->notify(*this);
}

void RigidBody::set_mass(float m) {
    if (!std::isfinite(m)) return;
    // Compared after safe_mass has adjusted it, so a value that comes out the same as the current
    // mass queues nothing.
    const float safe = physics_detail::safe_mass(m);
    if (safe == mass_) return;
    mass_ = safe;
    changed();
}

void RigidBody::set_drag(float d) {
    // NaN and infinity leave the old value, and a negative drag becomes 0. Unlike a new mass, this
    // does not queue the body.
    if (std::isfinite(d)) drag_ = std::max(0.0f, d);
}

void RigidBody::set_angular_drag(float d) {
    if (std::isfinite(d)) angular_drag_ = std::max(0.0f, d);
}

void RigidBody::set_use_gravity(bool on) {
    if (on == use_gravity_) return;
    use_gravity_ = on;
    if (serial_ == 0) return;  // not in a world yet
    PhysicsWorld* w = world();
    // A sleeping body is not simulated, so without waking it a body at rest would hang in the air
    // after gravity is switched on.
    if (btRigidBody* rb = bullet_body(w ? w->impl_.get() : nullptr, serial_)) rb->activate(true);
}

void RigidBody::set_kinematic(bool on) {
    if (on == is_kinematic_) return;
    is_kinematic_ = on;
    // Motion and forces gathered before the switch are dropped, in either direction, so the body
    // does not shoot off with them later.
    velocity_cache_ = Vec3(0);
    angular_cache_ = Vec3(0);
    pending_dv_ = Vec3(0);
    pending_accel_ = Vec3(0);
    changed();
}

void RigidBody::set_freeze_rotation(bool on) {
    if (on == freeze_rotation_) return;
    freeze_rotation_ = on;
    // Only the cache is cleared here, so that a spin set earlier is not kept for a body that may
    // no longer turn; the queued change does the rest.
    if (on) angular_cache_ = Vec3(0);
    changed();
}

bool RigidBody::is_sleeping() const {
    PhysicsWorld* w = world();
    const btRigidBody* rb = bullet_body(w ? w->impl_.get() : nullptr, serial_);
    // A body that is kinematic or not built yet has no Bullet body here and reports awake.
    return rb && !rb->isActive();
}

Vec3 RigidBody::velocity() const {
    if (is_kinematic_) return Vec3(0);
    PhysicsWorld* w = world();
    // Once the body is in the world the solver's value counts, as the cache holds only what was
    // last set.
    if (btRigidBody* rb = bullet_body(w ? w->impl_.get() : nullptr, serial_))
        return physics_detail::to_vec(rb->getLinearVelocity());
    return velocity_cache_;
}

void RigidBody::set_velocity(const Vec3& v) {
    if (is_kinematic_ || !finite(v)) return;
    // The cache is written even when a Bullet body exists, so it holds the last velocity asked
    // for.
    velocity_cache_ = v;
    PhysicsWorld* w = world();
    if (btRigidBody* rb = bullet_body(w ? w->impl_.get() : nullptr, serial_)) {
        const btVector3 to = physics_detail::to_bt(v);
        // Must be worked out before the new velocity is set, as it compares the old motion with
        // the new. With a linear threshold of 0.8 and no spin, going from 0.1 to 0.2 m/s lets the
        // body sleep on, while going from 0.1 to 2 wakes it.
        const bool stays_slow = slow(*rb, rb->getLinearVelocity(), rb->getAngularVelocity()) &&
                                slow(*rb, to, rb->getAngularVelocity());
        rb->setLinearVelocity(to);
        if (!stays_slow) rb->activate(true);
    }
}

Vec3 RigidBody::angular_velocity() const {
    if (is_kinematic_) return Vec3(0);
    PhysicsWorld* w = world();
    if (btRigidBody* rb = bullet_body(w ? w->impl_.get() : nullptr, serial_))
        return physics_detail::to_vec(rb->getAngularVelocity()) / kDegToRad;
    return angular_cache_ / kDegToRad;
}

void RigidBody::set_angular_velocity(const Vec3& degrees_per_second) {
    if (is_kinematic_ || !finite(degrees_per_second)) return;
    // A frozen body takes 0 whatever is asked. Otherwise 90 degrees per second is stored as about
    // 1.571 radians per second.
    angular_cache_ = freeze_rotation_ ? Vec3(0) : degrees_per_second * kDegToRad;
    PhysicsWorld* w = world();
    if (btRigidBody* rb = bullet_body(w ? w->impl_.get() : nullptr, serial_)) {
        const btVector3 to = physics_detail::to_bt(angular_cache_);
        const bool stays_slow = slow(*rb, rb->getLinearVelocity(), rb->getAngularVelocity()) &&
                                slow(*rb, rb->getLinearVelocity(), to);
        rb->setAngularVelocity(to);
        if (!stays_slow) rb->activate(true);
    }
}

// Calls add up in two sums: forces and accelerations in one, impulses and velocity changes in the
// other. On 1400 kg, a force of 2800 adds 2 m/s² to the first, and an impulse of 2800 adds 2 m/s
// to the second. The mass at the time of the call counts; a kinematic body ignores them all.
void RigidBody::add_force(const Vec3& f, ForceMode mode) {
    if (is_kinematic_ || !finite(f)) return;
    const float m = physics_detail::safe_mass(mass_);
    switch (mode) {
        case ForceMode::force:
            pending_accel_ += f / m;
            break;
        case ForceMode::acceleration:
            pending_accel_ += f;
            break;
        case ForceMode::impulse:
            pending_dv_ += f / m;
            break;
        case ForceMode::velocity_change:
            pending_dv_ += f;
            break;
    }
}

// ---------------------------------------------------------------- Collider

RigidBody* Collider::attached_body() const {
    // Starts at the collider's own object and climbs, so the nearest enabled body wins. A disabled
    // one is passed over and the climb goes on to the parents; null means no body carries this
    // collider.
    for (const SceneObject* o = &object(); o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* b = dynamic_cast<RigidBody*>(c.get()); b && b->is_active_and_enabled())
                return b;
    return nullptr;
}

void Collider::changed() {
    // For joining and leaving the world the component itself is handed over; edits of the shape go
    // through reshaped() and queue the serial instead.
    if (PhysicsWorld* w = engine().find_system<PhysicsWorld>()) w->notify(*this);
}

void Collider::reshaped() {
    // Not yet in a world: it is built from its fields when it joins one.
    if (serial_ == 0) return;
    if (PhysicsWorld* w = engine().find_system<PhysicsWorld>())
        w->impl_->changed_colliders.push_back(serial_);
}

void Collider::on_enable() {
    engine().system<PhysicsWorld>().notify(*this);
}
void Collider::on_disable() {
    changed();
}
void Collider::on_destroy() {
    changed();
}

void Collider::set_trigger(bool on) {
    // This and the plain shape setters below pass their field and the new value to one shared
    // helper instead of assigning it themselves.
    reshape(is_trigger_, on);
}
void Collider::set_center(const Vec3& c) {
    reshape(center_, c);
}
void BoxCollider::set_size(const Vec3& s) {
    reshape(size_, s);
}
void SphereCollider::set_radius(float r) {
    reshape(radius_, r);
}
void CapsuleCollider::set_radius(float r) {
    reshape(radius_, r);
}
void CapsuleCollider::set_height(float h) {
    reshape(height_, h);
}
void CapsuleCollider::set_direction(int axis) {
    reshape(direction_, axis);
}
// A new vector is always a new mesh: comparing the contents would cost as much as the build.
void MeshCollider::set_vertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    reshaped();
}
// Vertices and triangles arrive in separate calls, so between the two the indices may belong to
// the old vertices. Each call queues a built collider on its own.
void MeshCollider::set_triangles(std::vector<int> t) {
    triangles_ = std::move(t);
    reshaped();
}

// Registered as getter and setter pairs, not as bare members, so a value from a scene is checked
// and queued like one set in code.
void RigidBody::register_type(Registry& r) {
    r.component<RigidBody>("RigidBody")
        .field("mass", &RigidBody::mass, &RigidBody::set_mass)
        .field("drag", &RigidBody::drag, &RigidBody::set_drag)
        .field("angular_drag", &RigidBody::angular_drag, &RigidBody::set_angular_drag)
        .field("use_gravity", &RigidBody::use_gravity, &RigidBody::set_use_gravity)
        .field("is_kinematic", &RigidBody::is_kinematic, &RigidBody::set_kinematic)
        .field("freeze_rotation", &RigidBody::freeze_rotation, &RigidBody::set_freeze_rotation);
}

void Collider::register_type(Registry& r) {
    // The base holds the common fields but is not itself a type a scene may name: a collider
    // without a shape would do nothing.
    TypeInfo& base = r.add_type("Collider", typeid(Collider));
    base.is_component = true;
    // Gives null for a component that is not a collider, and for any shape the pointer to its
    // Collider part.
    base.cast = [](Component* c) -> void* { return dynamic_cast<Collider*>(c); };
    TypeBuilder<Collider>(base, r)
        .field("is_trigger", &Collider::is_trigger, &Collider::set_trigger)
        .field("center", &Collider::center, &Collider::set_center);
}

// The shape types name Collider as their base for the trigger and center fields and add only their
// own.
void BoxCollider::register_type(Registry& r) {
    r.component<BoxCollider>("BoxCollider")
        .base<Collider>()
        .field("size", &BoxCollider::size, &BoxCollider::set_size);
}

void SphereCollider::register_type(Registry& r) {
    r.component<SphereCollider>("SphereCollider")
        .base<Collider>()
        .field("radius", &SphereCollider::radius, &SphereCollider::set_radius);
}

void CapsuleCollider::register_type(Registry& r) {
    r.component<CapsuleCollider>("CapsuleCollider")
        .base<Collider>()
        .field("radius", &CapsuleCollider::radius, &CapsuleCollider::set_radius)
        .field("height", &CapsuleCollider::height, &CapsuleCollider::set_height)
        .field("direction", &CapsuleCollider::direction, &CapsuleCollider::set_direction);
}

// Both lists go through setters that always count as a change, even when the contents are the
// same.
void MeshCollider::register_type(Registry& r) {
    r.component<MeshCollider>("MeshCollider")
        .base<Collider>()
        .field("vertices", &MeshCollider::vertices, &MeshCollider::set_vertices)
        .field("triangles", &MeshCollider::triangles, &MeshCollider::set_triangles);
}

}  // namespace te
