#include "platform/packages/vehicle.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"

namespace te {

void VehicleController::set_engine_sound_enabled(bool on) {
    if (AudioSource* sound = engine_sound.get()) sound->set_enabled(on);
}

bool VehicleController::engine_sound_enabled() const {
    const AudioSource* sound = engine_sound.get();
    return sound && sound->enabled();
}

void VehicleCamera::follow(SceneObject& car) {
    player_car = Ref<SceneObject>(&car);
}

void VehicleCamera::on_late_frame() {
    SceneObject* car = player_car.get();
    if (!car) return;
    const Transform& t = car->transform();
    const Vec3 target = t.position();
    Vec3 back = t.forward();
    back.y = 0;
    if (glm::length(back) < 1e-4f) back = kForward;
    back = glm::normalize(back);
    transform().set_position(target - back * distance + kUp * height);
    transform().look_at(target);
}

void DrivingControls::set_steering(float value) {
    steering_ = std::clamp(value, -1.0f, 1.0f);
    publish(steer_axis, steering_);
}

void DrivingControls::set_throttle(float value) {
    throttle_ = std::clamp(value, 0.0f, 1.0f);
    publish(throttle_axis, throttle_);
}

void DrivingControls::set_brake(float value) {
    brake_ = std::clamp(value, 0.0f, 1.0f);
    publish(brake_axis, brake_);
}

void DrivingControls::on_disable() {
    set_steering(0);
    set_throttle(0);
    set_brake(0);
}

void DrivingControls::publish(const std::string& axis, float value) {
    if (!axis.empty()) engine().input().set_axis(axis, value);
}

}  // namespace te
