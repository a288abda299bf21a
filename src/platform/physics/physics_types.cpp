#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace te {

void register_physics_types(Registry& r) {
    // A base before the types built on it: they look it up as they register.
    PhysicsWorld::register_type(r);
    RigidBody::register_type(r);
    Collider::register_type(r);
    BoxCollider::register_type(r);
    SphereCollider::register_type(r);
    CapsuleCollider::register_type(r);
    MeshCollider::register_type(r);
}

}  // namespace te
