/*
 * Places a camera each late frame, either trailing a target or at one of a list of view points,
 * and widens the lens with a body's speed. The camera and body are looked up at start; each late
 * frame then passes control to the target's mover if the target changed, sets the lens, and takes
 * the path that Switch selects. The chase path smooths the heading first and derives the position
 * from the new rotation. It keeps a record of what it read, so a chase that has come to rest skips
 * the calculation.
 */
#include "flight/follow_camera.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/packages/character.h"

void FollowCamera::on_start() {
    cam = object().get_component<te::Camera>();
    car = target ? target->get_component<te::RigidBody>() : nullptr;
}

// One stick, several characters: the one this camera trails walks, the others stand.
void FollowCamera::HandMoverTo(te::SceneObject* walker) {
    // A null walker matches no mover, so every mover found is disabled.
    for (te::CharacterMover* mover : scene().all_components<te::CharacterMover>(true))
        mover->set_enabled(&mover->object() == walker);
    walker_ = walker;
    walker_synced_ = true;
}

void FollowCamera::on_late_frame() {
    // The flag forces one hand-over even when the target starts out null: that equals the initial
    // walker_, and the movers would otherwise keep the state they began with.
    if (!walker_synced_ || target.get() != walker_.get()) HandMoverTo(target.get());
    if (!target) return;
    const float dt = engine().time().delta();
    te::Transform& self = transform();
    const te::Transform& aim = target->transform();

    // A body that is gone reads as standing still.
    speed = car ? glm::length(car->velocity()) : 0.0f;
    if (cam) {
        // Speed 100 gives 60 + 10 = 70 degrees; from speed 300 on, the lens stays at 90.
        cam->field_of_view =
            std::clamp(speed / 10.0f + kBaseFieldOfView, kBaseFieldOfView, kMaxFieldOfView);
    }

    if (Switch != 0) {
        const auto index = static_cast<size_t>(Switch - 1);
        // Views count from 1, so Switch 1 reads element 0. An empty slot leaves the camera where
        // it is for this frame and does not fall back to the chase.
        if (Switch < 0 || index >= cameraSwitchView.size() || !cameraSwitchView[index]) return;
        const te::Transform& view = cameraSwitchView[index]->transform();
        // The position cuts over at once and only the rotation is eased: with a 0.02 s frame the
        // blend factor is 0.02 * 5 = 0.1.
        self.set_position(view.position());
        self.set_rotation(te::nlerp(self.rotation(), view.rotation(), dt * kFixedViewTurnRate));
        return;
    }

    const te::Quat rotation = self.rotation(), aim_rotation = aim.rotation();
    const te::Vec3 aim_position = aim.position();
    // A cast along the line of sight reads the world, which the comparison does not follow.
    const bool pure = lineOfSightMask == 0;
    const Settled& was = settled_;
    // A difference in one input, even the frame time alone, is enough to run the full calculation
    // again.
    if (pure && was.holds && te::same_bits(rotation, was.rotation) &&
        te::same_bits(aim_rotation, was.aim_rotation) &&
        te::same_bits(aim_position, was.aim_position) &&
        te::same_bits(self.position(), was.position) && te::same_bits(yVelocity, was.y_velocity) &&
        te::same_bits(dt, was.dt) && te::same_bits(smooth, was.smooth) &&
        te::same_bits(Angle, was.angle) && te::same_bits(height, was.height) &&
        te::same_bits(distance, was.distance))
        return;
    // Kept before the smoothing call changes yVelocity, because the record needs the value that
    // was read.
    const float y_velocity = yVelocity;

    const float yAngle =
        te::smooth_damp_angle(self.euler_angles().y, aim.euler_angles().y, yVelocity, smooth, dt);
    self.set_euler_angles({Angle, yAngle, 0});
    // Must follow the rotation update: this is the camera's own backward axis. With a tilt of 20,
    // distance 5 and height 1, the camera ends about 4.7 behind the target and 1 + 1.7 = 2.7 above
    // it.
    const te::Vec3 direction = self.rotation() * te::Vec3(0, 0, -1);
    const te::Vec3 pivot = aim_position + te::Vec3(0, height, 0);
    self.set_position(pivot + direction * AdjustLineOfSight(pivot, direction));
    settled_ = Settled{rotation, aim_rotation, aim_position, self.position(), y_velocity, dt,
                       smooth,   Angle,        height,       distance,        false};
    // The record counts only if heading and smoothing speed came out as they went in; while the
    // heading still moves, the next frame has to calculate again.
    settled_.holds =
        pure && te::same_bits(self.rotation(), rotation) && te::same_bits(yVelocity, y_velocity);
}

void FollowCamera::CameraSwitch() {
    ++Switch;
    // With two views the sequence is 0, 1, 2, 0. With an empty list, 1 already exceeds the size,
    // so the chase stays selected.
    if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

float FollowCamera::AdjustLineOfSight(const te::Vec3& pivot, const te::Vec3& direction) {
    te::RaycastHit blocker;
    if (te::raycast(scene(), pivot, direction, distance, lineOfSightMask, &blocker)) {
        return blocker.distance;
    }
    return distance;
}

void FollowCamera::register_type(te::Registry& r) {
    r.component<FollowCamera>("FollowCamera")
        .field("target", &FollowCamera::target)
        .field("car", &FollowCamera::car)
        .field("smooth", &FollowCamera::smooth)
        .field("distance", &FollowCamera::distance)
        .field("height", &FollowCamera::height)
        .field("Angle", &FollowCamera::Angle)
        .field("cameraSwitchView", &FollowCamera::cameraSwitchView)
        .field("lineOfSightMask", &FollowCamera::lineOfSightMask)
        .op("CameraSwitch", &FollowCamera::CameraSwitch)
        .op("CamSwitch", &FollowCamera::CamSwitch)
        .op("GetCarObject", &FollowCamera::GetCarObject);
}
