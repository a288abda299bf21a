/*
 * Flies a plane by stepping its angles directly and pushing its rigid body. Each frame reads the
 * throttle, tunes the engine sound, and derives from the body's speed which stick inputs count; it
 * also chooses between falling and flying without gravity. Each physics step probes for ground and
 * then applies turn, pitch and thrust. The two callbacks meet in shared fields: the frame writes
 * forwardInput and the two input flags that the physics step reads, and the physics step writes
 * isGrounded, which the frame needs to decide on falling.
 */
#include "flight/plane_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace {

// Angles read back from a rotation carry float noise of a few 1e-5 degrees, so a pitch that
// was stepped to exactly 50 can read 49.99999 and earn one more step. Limits are compared
// with this much slack so a part that has reached its limit stays there.
constexpr float kAngleSlack = 1e-3f;

}  // namespace

// Expects angles as read back in the range 0 to 360: 330 becomes -30 and 50 stays 50. A negative
// argument loses its sign first, so -20 gives 20.
float PlaneController::ClampAngle(float angle) {
    const float a = std::fabs(angle);
    return a > 270.0f ? a - 360.0f : a;
}

void PlaneController::on_start() {
    rb = object().get_component<te::RigidBody>();
    myAudio = object().get_component<te::AudioSource>();
}

const ThrottleSource* PlaneController::LevelController() {
    te::Component* found = levelController_.get();
    // A controller that was found but is now inactive is not used; the search below runs instead,
    // if the scene's structure has changed.
    if (found != nullptr && found->object().active_in_hierarchy())
        return te::component_cast<const ThrottleSource>(found);
    const std::uint64_t version = scene().structure_version();
    // After a look that found nothing, every call returns null here until the structure version
    // moves, which spares a scene search per frame. The all-ones start value lets the first look
    // through.
    if (version == lookedUpAt_) return nullptr;
    lookedUpAt_ = version;
    ThrottleSource* source = scene().first_component<ThrottleSource>();
    levelController_ = dynamic_cast<te::Component*>(source);
    return source;
}

void PlaneController::on_frame() {
    if (const ThrottleSource* gc = LevelController()) {
        forwardInput = gc->Throttle();
        // Cleared on success, so losing the controller later is reported once more, and not on
        // every frame.
        warned_no_controller_ = false;
    } else if (!warned_no_controller_) {
        // Without a level controller there is no throttle to read; keep the last one.
        te::log_warning("PlaneController: no Velk_GameController in the scene");
        warned_no_controller_ = true;
    }

    if (te::AudioSource* sound = myAudio.get()) {
        // Only the sound uses the clamped value. At half throttle the defaults give pitch 0.7 +
        // 0.8 * 0.5 = 1.1 and volume 0.25 + 0.3 * 0.5 = 0.4.
        const float throttle = std::clamp(forwardInput, 0.0f, 1.0f);
        sound->pitch = enginePitchIdle + (enginePitchMax - enginePitchIdle) * throttle;
        sound->volume = engineVolumeIdle + (engineVolumeMax - engineVolumeIdle) * throttle;
    }

    // Without a body the speed is 0, so with the default thresholds both stick inputs are ignored
    // and the angles ease back to level.
    const float speed = rb ? glm::length(rb->velocity()) : 0.0f;
    takeVerticalInput = speed > takeOffSpeed;
    takeHorizontalInput = speed > steerSpeed;

    // isGrounded comes from the latest physics step. Gravity is switched off in every other case,
    // also for a plane idling on the ground.
    if (forwardInput < kIdleThrottle && !isGrounded) {
        FallingDown();
    } else if (rb) {
        rb->set_use_gravity(false);
    }
}

void PlaneController::FallingDown() {
    // A paused game must not keep tipping the nose or piling up the downward push: a resumed
    // or revived glide would start in a dive.
    if (engine().time().scale() == 0) return;
    if (rb) {
        rb->set_use_gravity(true);
        // Multiplying by the mass makes the push an acceleration of 10 for a plane of any weight,
        // on top of gravity.
        rb->add_force(te::Vec3(0, -10.0f * rb->mass(), 0), te::ForceMode::force);
    }
    te::Transform& t = transform();
    const te::Vec3 e = t.euler_angles();
    // A positive x angle is nose down here. The limit is tested before the step, so a pitch of
    // 49.5 still goes to 50.5 and then stops.
    if (ClampAngle(e.x) < maxVerticalAngle - kAngleSlack) {
        t.set_euler_angles({e.x + rotationSpeedV, e.y, 0});
    }
}

void PlaneController::on_physics_step() {
    te::Transform& t = transform();
    te::RaycastHit probe;
    // The probe follows the plane's own down axis, so it leans with the plane. It must come before
    // TakeInputs, where the banking depends on isGrounded.
    isGrounded = te::raycast(scene(), t.position(), -t.up(), kGroundProbeLength, layerMask, &probe);
    hit = probe;
    TakeInputs();
}

void PlaneController::TakeInputs() {
    const float dt = engine().time().delta();
    take_turn_input(dt);
    take_pitch_input(dt);
    // Thrust comes last so that it pushes along the nose as turned and pitched in this same step.
    take_thrust_input(dt);
}

void PlaneController::take_turn_input(float dt) {
    static const std::string kMouseX = "Mouse X";
    h = mouse_x_.read(engine().input(), kMouseX);
    te::Transform& t = transform();
    te::Transform* body = planeBody ? &planeBody->transform() : nullptr;

    // Turning needs a stick past the threshold, but easing back needs exactly 0 or too little
    // speed; a stick at 0.5 does neither.
    if (h == 0.0f || !takeHorizontalInput) {
        const float k = dt * tiltBackSpeedMesh;
        if (body && !body_eased_.holds(body->local_rotation(), k)) {
            const te::Quat before = body->local_rotation();
            const float z = body->local_euler_angles().z;
            // With a rate of 5 and a step of 0.02 s, k is 0.1 and a bank of 30 goes to 27.
            body->set_local_euler_angles({0, 0, te::lerp_angle(z, 0, k)});
            body_eased_.note(before, body->local_rotation(), k);
        }
    } else if (h > kStickThreshold) {
        const te::Vec3 e = t.euler_angles();
        // Writing 0 as the roll keeps the plane itself level in a turn; the bank is shown by the
        // child body alone.
        t.set_euler_angles({e.x, e.y + rotationSpeedH, 0});
        if (body) {
            const float z = body->local_euler_angles().z;
            // A right turn lowers z from 0 by 5 a step. After six steps it reads 330, which
            // ClampAngle turns into -30, and the bank stops there. On the ground the heading still
            // changes but the body does not bank.
            if (ClampAngle(z) > -maxMeshTilt + kAngleSlack && !isGrounded) {
                body->set_local_euler_angles({0, 0, z - tiltSpeedMesh});
            }
        }
    } else if (h < -kStickThreshold) {
        const te::Vec3 e = t.euler_angles();
        t.set_euler_angles({e.x, e.y - rotationSpeedH, 0});
        if (body) {
            const float z = body->local_euler_angles().z;
            if (ClampAngle(z) < maxMeshTilt - kAngleSlack && !isGrounded) {
                body->set_local_euler_angles({0, 0, z + tiltSpeedMesh});
            }
        }
    }
    // A stick inside the dead band holds the present bank.
}

void PlaneController::take_pitch_input(float dt) {
    static const std::string kMouseY = "Mouse Y";
    v = mouse_y_.read(engine().input(), kMouseY);
    te::Transform& t = transform();

    // At rest this also works against the nose drop of FallingDown, which adds pitch per frame
    // while this takes a share of it away per physics step.
    if (v == 0.0f || !takeVerticalInput) {
        const float k = dt * tiltBackSpeed;
        if (pitch_eased_.holds(t.local_rotation(), k)) return;
        const te::Quat before = t.local_rotation();
        const te::Vec3 l = t.local_euler_angles();
        // Pitch and roll ease to level while the heading is kept.
        t.set_local_euler_angles({te::lerp_angle(l.x, 0, k), l.y, te::lerp_angle(l.z, 0, k)});
        pitch_eased_.note(before, t.local_rotation(), k);
    } else if (v > kStickThreshold) {
        const te::Vec3 e = t.euler_angles();
        // Only the limit in the direction of the push is tested, so a plane tipped beyond it can
        // still be steered back.
        if (ClampAngle(e.x) < maxVerticalAngle - kAngleSlack) {
            t.set_euler_angles({e.x + rotationSpeedV, e.y, 0});
        }
    } else if (v < -kStickThreshold) {
        const te::Vec3 e = t.euler_angles();
        if (ClampAngle(e.x) > -maxVerticalAngle + kAngleSlack) {
            t.set_euler_angles({e.x - rotationSpeedV, e.y, 0});
        }
    }
}

void PlaneController::take_thrust_input(float dt) {
    if (forwardInput > 0 && rb) {
        // In acceleration mode the mass plays no part. Full throttle with moveSpeed 500 and a step
        // of 0.02 s gives 500 * 1 * 0.02 = 10. A throttle of 0 or less adds nothing.
        rb->add_force(transform().forward() * moveSpeed * forwardInput * dt,
                      te::ForceMode::acceleration);
    }
}

void PlaneController::register_type(te::Registry& r) {
    r.component<PlaneController>("PlaneController")
        .field("planeBody", &PlaneController::planeBody)
        .field("rotationSpeedH", &PlaneController::rotationSpeedH)
        .field("rotationSpeedV", &PlaneController::rotationSpeedV)
        .field("moveSpeed", &PlaneController::moveSpeed)
        .field("tiltBackSpeed", &PlaneController::tiltBackSpeed)
        .field("tiltSpeedMesh", &PlaneController::tiltSpeedMesh)
        .field("tiltBackSpeedMesh", &PlaneController::tiltBackSpeedMesh)
        .field("takeOffSpeed", &PlaneController::takeOffSpeed)
        .field("steerSpeed", &PlaneController::steerSpeed)
        .field("maxMeshTilt", &PlaneController::maxMeshTilt)
        .field("maxVerticalAngle", &PlaneController::maxVerticalAngle)
        .field("enginePitchIdle", &PlaneController::enginePitchIdle)
        .field("enginePitchMax", &PlaneController::enginePitchMax)
        .field("engineVolumeIdle", &PlaneController::engineVolumeIdle)
        .field("engineVolumeMax", &PlaneController::engineVolumeMax)
        .field("rb", &PlaneController::rb)
        .field("layerMask", &PlaneController::layerMask)
        .field("h", &PlaneController::h)
        .field("v", &PlaneController::v)
        .field("forwardInput", &PlaneController::forwardInput)
        .field("myAudio", &PlaneController::myAudio)
        .field("takeVerticalInput", &PlaneController::takeVerticalInput)
        .field("takeHorizontalInput", &PlaneController::takeHorizontalInput)
        .field("isGrounded", &PlaneController::isGrounded);
}
