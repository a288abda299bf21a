/*
 * Turns two input axes into the velocity and heading of a physics body, and separately swings
 * limbs by the distance an object covers. The mover's on_start supplies a collider and body where
 * the object lacks them; each physics step then bends the axes to the camera's view, probes the
 * ground and writes a velocity. The limb code shares no state with it: each frame it compares
 * positions, eases a speed, advances a phase and poses from its sine.
 */
#include "platform/packages/character.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"

namespace te {

RigidBody* CharacterMover::body() {
    if (RigidBody* b = body_.get()) return b;
    body_ = object().get_component<RigidBody>();
    return body_.get();
}

void CharacterMover::on_start() {
    if (!object().get_component<Collider>()) {
        auto& capsule = object().add_component<CapsuleCollider>();
        capsule.set_radius(radius);
        capsule.set_height(height);
        // At height 1.8 the centre sits at 0.9, which puts the capsule's bottom at the object's
        // origin, where the ground probe expects the feet.
        capsule.set_center(Vec3(0, height * 0.5f, 0));
    }
    RigidBody* b = body();
    if (!b) {
        b = &object().add_component<RigidBody>();
        b->set_mass(mass);
        body_ = b;
    }
    // The mover turns the character itself; contacts must not knock it over.
    b->set_freeze_rotation(true);
}

void CharacterMover::on_physics_step() {
    RigidBody* b = body();
    if (!b || b->is_kinematic()) return;
    const Input& in = engine().input();
    Vec2 stick(horizontal_.read(in, horizontal_axis), vertical_.read(in, vertical_axis));
    // Both axes at 1 give length 1.41, cut to 1 so diagonals are no faster; shorter input keeps
    // its length and walks slower.
    if (glm::length(stick) > 1) stick = glm::normalize(stick);

    // "Forward" is where the camera looks, flattened onto the ground.
    Vec3 forward = kForward;
    const SceneObject* view = camera.get();
    if (!view) {
        if (Camera* main = Camera::main(scene())) view = &main->object();
    }
    if (view) forward = view->transform().forward();
    forward.y = 0;
    // A camera looking straight down leaves almost nothing after flattening, and normalizing that
    // would divide by about zero.
    forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : kForward;
    const Vec3 right(forward.z, 0, -forward.x);
    move_ = right * stick.x + forward * stick.y;

    Transform& t = transform();
    RaycastHit hit;
    const float probe = radius + 0.25f;
    // The ray starts one radius above the feet and ends 0.25 below them, so a small gap still
    // counts as grounded.
    grounded_ = raycast(scene(), t.position() + kUp * radius, -kUp, probe, ground_mask, &hit);
    Vec3 v = b->velocity();
    Vec3 walk = move_ * walk_speed;
    if (grounded_ && glm::length(walk) > 0) {
        const Vec3 n = hit.normal;
        // Rounding can push n.y just past 1, where acos gives NaN. A normal with y 0.5 means 60
        // degrees, too steep for the default limit.
        const float slope = glm::degrees(std::acos(std::clamp(n.y, -1.0f, 1.0f)));
        if (slope <= max_slope) {
            // Along the ground: down a slope without hopping, up one without pushing into it.
            const float speed = glm::length(walk);
            // Removes the part along the normal, then restores the speed: on a 45 degree climb 3.5
            // shrinks to about 2.47 and is scaled back to 3.5.
            walk -= n * glm::dot(walk, n);
            if (glm::length(walk) > 1e-4f) walk = glm::normalize(walk) * speed;
            v = walk;
        } else {
            v = Vec3(walk.x, v.y, walk.z);
        }
    } else if (grounded_) {
        // Without input, sideways motion stops and upward speed is dropped, while downward speed
        // stays.
        v = Vec3(0, std::min(v.y, 0.0f), 0);
    } else {
        v = Vec3(walk.x, v.y, walk.z);
    }
    b->set_velocity(v);

    if (glm::length(move_) > 1e-3f) {
        const Vec3 e = t.euler_angles();
        const float want = glm::degrees(std::atan2(move_.x, move_.z));
        // Wraps to the shorter way round: want 170 from yaw -170 gives 880, then 160 after fmod,
        // so -20 instead of 340.
        float delta = std::fmod(want - e.y + 540.0f, 360.0f) - 180.0f;
        const float step = turn_speed * engine().time().delta();
        delta = std::clamp(delta, -step, step);
        t.set_euler_angles({e.x, e.y + delta, e.z});
    }
}

// The last walking velocity would otherwise stay on the body; the vertical part is kept so a fall
// goes on.
void CharacterMover::on_disable() {
    move_ = Vec3(0);
    if (RigidBody* b = body_.get(); b && !b->is_kinematic()) {
        const Vec3 v = b->velocity();
        b->set_velocity({0, v.y, 0});
    }
}

void CharacterMover::register_type(Registry& r) {
    using M = CharacterMover;
    r.component<M>("CharacterMover")
        .field("horizontal_axis", &M::horizontal_axis)
        .field("vertical_axis", &M::vertical_axis)
        .field("camera", &M::camera)
        .field("walk_speed", &M::walk_speed)
        .field("turn_speed", &M::turn_speed)
        .field("mass", &M::mass)
        .field("radius", &M::radius)
        .field("height", &M::height)
        .field("ground_mask", &M::ground_mask)
        .field("max_slope", &M::max_slope);
}

void LimbSwing::on_start() {
    last_ = transform().position();
    pose(0);
}

void LimbSwing::on_frame() {
    const float dt = engine().time().delta();
    if (dt <= 0) return;  // paused: hold the pose
    const Vec3 at = transform().position();
    Vec3 moved = at - last_;
    last_ = at;
    moved.y = 0;
    float v = glm::length(moved) / dt;
    if (!(v <= max_speed)) v = 0;  // placed somewhere else (or not a number)
    // Eased, so a stop settles the limbs instead of freezing them mid-stride.
    speed_ += (v - speed_) * std::min(1.0f, dt * 8);
    constexpr float kTurn = 6.28318531f;
    // At 1.6 m/s and stride 1.6 this makes one turn per second. The wrap keeps the phase small, so
    // float precision holds over a long walk.
    phase_ = std::fmod(phase_ + speed_ / std::max(stride, 0.01f) * kTurn * dt, kTurn);
    const float amount = full_speed > 0 ? std::min(1.0f, speed_ / full_speed) : 1.0f;
    pose(std::sin(phase_) * amount);
}

void LimbSwing::pose(float swing) {
    // The legs swing against each other, each arm against the leg on its side.
    const std::pair<SceneObject*, float> limbs[] = {{left_leg.get(), -leg_swing * swing},
                                                    {right_leg.get(), leg_swing * swing},
                                                    {left_arm.get(), arm_swing * swing},
                                                    {right_arm.get(), -arm_swing * swing}};
    for (std::size_t i = 0; i < std::size(limbs); ++i) {
        const auto& [limb, degrees] = limbs[i];
        if (!limb) continue;
        Transform& t = limb->transform();
        Posed& p = posed_[i];
        // Skips the write only while the limb still holds the rotation left here; a limb turned by
        // other code is posed again.
        if (p.done && same_bits(p.degrees, degrees) && same_bits(t.local_rotation(), p.rotation))
            continue;
        t.set_local_euler_angles(Vec3(degrees, 0, 0));
        p = Posed{degrees, t.local_rotation(), true};
    }
}

void LimbSwing::register_type(Registry& r) {
    using L = LimbSwing;
    r.component<L>("LimbSwing")
        .field("left_arm", &L::left_arm)
        .field("right_arm", &L::right_arm)
        .field("left_leg", &L::left_leg)
        .field("right_leg", &L::right_leg)
        .field("stride", &L::stride)
        .field("leg_swing", &L::leg_swing)
        .field("arm_swing", &L::arm_swing)
        .field("full_speed", &L::full_speed)
        .field("max_speed", &L::max_speed);
}

}  // namespace te
