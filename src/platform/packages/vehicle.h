#pragma once
// The car-physics package: a car's vehicle controller, its chase camera and the on-screen
// driving controls. Driving itself comes later; this is the surface the game switches.
#include <string>

#include "platform/core/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace te {

// Sits on a car. Its enabled flag is the car's driving on/off switch; the engine-running
// sound is a source of its own that is switched separately (a parked car can keep idling).
class VehicleController : public Component {
  public:
    Ref<AudioSource> engine_sound;
    float max_speed = 30.0f;        // metres per second
    float max_steer_angle = 30.0f;  // degrees

    // Switches the engine-running sound; nothing happens when the car has none.
    void set_engine_sound_enabled(bool on);
    bool engine_sound_enabled() const;
};

// The driving camera: trails the car it is given, behind and above it.
class VehicleCamera : public Component {
  public:
    Ref<SceneObject> player_car;
    float distance = 6.0f;  // behind the car, metres
    float height = 2.5f;    // above the car, metres

    void follow(SceneObject& car);
    void on_late_frame() override;
};

// The on-screen steering wheel, throttle and brake. Their widgets feed these values and the
// engine's virtual axes, where the vehicle controller will read them.
class DrivingControls : public Component {
  public:
    std::string steer_axis = "Steer";
    std::string throttle_axis = "Throttle";
    std::string brake_axis = "Brake";

    float steering() const { return steering_; }
    float throttle() const { return throttle_; }
    float brake() const { return brake_; }
    void set_steering(float value);  // -1 full left .. 1 full right
    void set_throttle(float value);  // 0 .. 1
    void set_brake(float value);     // 0 .. 1

    // Released controls: nothing is held while the controls are off.
    void on_disable() override;

  private:
    void publish(const std::string& axis, float value);
    float steering_ = 0;
    float throttle_ = 0;
    float brake_ = 0;
};

}  // namespace te
