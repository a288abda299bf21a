#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace te {

void register_physics_types(Registry& r) {
    // Casts and bodies find the world from the scene load on, whatever the scene holds.
    r.scene_system<PhysicsWorld>();
    r.component<RigidBody>("RigidBody")
        .field("mass", &RigidBody::mass, &RigidBody::set_mass)
        .field("drag", &RigidBody::drag, &RigidBody::set_drag)
        .field("angular_drag", &RigidBody::angular_drag, &RigidBody::set_angular_drag)
        .field("use_gravity", &RigidBody::use_gravity, &RigidBody::set_use_gravity)
        .field("is_kinematic", &RigidBody::is_kinematic, &RigidBody::set_kinematic)
        .field("freeze_rotation", &RigidBody::freeze_rotation, &RigidBody::set_freeze_rotation);

    // The base holds the common fields but is not itself a type a scene may name: a collider
    // without a shape would do nothing.
    TypeInfo& base = r.add_type("Collider", typeid(Collider));
    base.is_component = true;
    base.cast = [](Component* c) -> void* { return dynamic_cast<Collider*>(c); };
    TypeBuilder<Collider>(base, r)
        .field("is_trigger", &Collider::is_trigger, &Collider::set_trigger)
        .field("center", &Collider::center, &Collider::set_center);

    r.component<BoxCollider>("BoxCollider")
        .base<Collider>()
        .field("size", &BoxCollider::size, &BoxCollider::set_size);
    r.component<SphereCollider>("SphereCollider")
        .base<Collider>()
        .field("radius", &SphereCollider::radius, &SphereCollider::set_radius);
    r.component<CapsuleCollider>("CapsuleCollider")
        .base<Collider>()
        .field("radius", &CapsuleCollider::radius, &CapsuleCollider::set_radius)
        .field("height", &CapsuleCollider::height, &CapsuleCollider::set_height)
        .field("direction", &CapsuleCollider::direction, &CapsuleCollider::set_direction);
    r.component<MeshCollider>("MeshCollider")
        .base<Collider>()
        .field("vertices", &MeshCollider::vertices, &MeshCollider::set_vertices)
        .field("triangles", &MeshCollider::triangles, &MeshCollider::set_triangles);
}

}  // namespace te
