#pragma once
// The car-physics package: a car's vehicle controller on a raycast vehicle, its chase camera
// and the driving controls (on-screen wheel and pedals, keyboard, gamepad).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace te {

namespace physics_detail {
class RaycastVehicle;
}
class DrivingControls;
class RigidBody;
class ParticleEmitter;

// Sits on a car with a RigidBody (the chassis) and its colliders. Four wheels hang under the
// chassis on springs; the engine drives all four, the front two steer. Enabled, it reads the
// driving controls; disabled, it holds the car with its brakes and lets go of the controls.
// The engine-running sound follows engine speed and load (pitch and volume: it rises as the
// car speeds up and as the throttle opens) and is switched on its own (a parked car can keep
// idling). Every value below is scene data; the defaults make a sedan.
class VehicleController : public Component {
  public:
    static void register_type(Registry& registry);
    Ref<AudioSource> engine_sound;
    // Smoke off the rear tyres while the car brakes hard (its emission is set every step).
    Ref<ParticleEmitter> tyre_smoke;
    Ref<DrivingControls> controls;  // empty: the first active DrivingControls of the scene
    float mass = 1400;              // kilograms, given to the chassis' body at start; 0 keeps it
    float engine_force = 7000;      // newtons at full throttle, all wheels together
    float reverse_force = 3500;     // newtons at full reverse
    float brake_force = 6000;       // newtons per wheel at full brake
    float hold_brake_force = 4000;  // newtons per wheel while the controller is off
    float max_speed = 30.0f;        // metres per second forward
    float max_reverse_speed = 8.0f;
    float max_steer_angle = 30.0f;        // degrees, standing still
    float high_speed_steer_angle = 6.0f;  // degrees, at max_speed
    float steer_rate = 120.0f;            // degrees per second the wheels turn
    // Wheels: centres at rest in the chassis frame, from these sizes...
    float wheel_base = 2.6f;     // front to rear axle, metres
    float track = 1.6f;          // left to right wheel
    float wheel_height = -0.3f;  // wheel centres below (negative) or above the chassis origin
    float wheel_radius = 0.35f;
    // ...or, when four are given (front left, front right, rear left, rear right), from the
    // local positions of these objects, which then spin and steer with the wheels.
    std::vector<Ref<SceneObject>> wheels;
    float suspension_rest = 0.3f;      // metres
    float suspension_travel = 0.2f;    // metres
    float suspension_stiffness = 30;   // per kilogram of car
    float damping_compression = 4.4f;  // per kilogram of car
    float damping_relaxation = 2.3f;   // per kilogram of car
    float grip = 3.0f;                 // tyre friction slip
    float roll_influence = 0.05f;      // body roll in turns; small keeps it on its wheels
    float engine_pitch_idle = 0.8f;    // engine sound pitch at rest
    float engine_pitch_max = 2.0f;     // at max_speed
    // The sound's volume, which the controller sets: idling, and at full speed and throttle.
    float engine_volume_idle = 0.25f;
    float engine_volume_max = 0.6f;
    float engine_load_rate = 4.0f;  // how fast the load follows the throttle, per second

    VehicleController();
    ~VehicleController() override;

    // Switches the engine-running sound; nothing happens when the car has none.
    void set_engine_sound_enabled(bool on);
    bool engine_sound_enabled() const;

    // Speed along the car's forward axis, metres per second (negative in reverse).
    float speed() const { return speed_; }
    // 0 at rest .. 1 at max_speed; the engine sound's pitch follows it.
    float engine_speed() const { return engine_speed_; }
    // 0 idle .. 1 full throttle, eased: how hard the engine works; the sound rises with it.
    float engine_load() const { return engine_load_; }
    float steer_angle() const { return steer_; }  // degrees the front wheels are turned
    std::size_t wheel_count() const;
    bool wheel_grounded(std::size_t index) const;

    void on_create() override;
    void on_start() override;
    // One vehicle step; the package calls it after every world step, whether the controller
    // is enabled or not (a parked car still stands on its springs).
    void vehicle_step(float dt);

  private:
    void configure();
    RigidBody* chassis();
    DrivingControls* find_controls();
    std::unique_ptr<physics_detail::RaycastVehicle> vehicle_;
    Ref<RigidBody> body_;
    Ref<DrivingControls> found_controls_;
    std::uint64_t controls_looked_at_ = ~std::uint64_t{0};  // the structure it was looked for in
    bool controls_missing_ = false;                         // and found none
    float speed_ = 0;
    float engine_speed_ = 0;
    float engine_load_ = 0;
    float steer_ = 0;
    bool configured_ = false;
};

// The driving camera: trails the car it is given, behind and above it, smoothly, and comes
// closer rather than look through a wall.
class VehicleCamera : public Component {
  public:
    static void register_type(Registry& registry);
    Ref<SceneObject> player_car;
    float distance = 6.0f;  // behind the car, metres
    float height = 2.5f;    // above the car, metres
    // Where the camera looks: this high above the car and this far ahead of it. Aiming over
    // the roof, down the road, keeps the camera's pitch small, so buildings stand upright.
    float look_height = 0.0f;
    float look_ahead = 0.0f;
    float damping = 6.0f;  // how fast it catches up, per second
    int wall_mask = -1;    // layers that block the view
    float wall_margin = 0.3f;

    void follow(SceneObject& car);
    void on_late_frame() override;

  private:
    Ref<SceneObject> placed_for_;  // the car the camera was last put behind at once
};

// The driving controls: on-screen steering wheel and pedals and the keyboard (arrows or
// WASD, space to brake) feed the same three axes that the window's gamepad writes directly;
// the car reads the axes through these controls. Touch and keys write while held and 0 once
// when let go, so an untouched axis carries the gamepad. Everything reads 0 while the
// controls are off (their object inactive or the component disabled).
class DrivingControls : public Component {
  public:
    static void register_type(Registry& registry);
    std::string steer_axis = "Steer";
    std::string throttle_axis = "Throttle";
    std::string brake_axis = "Brake";
    bool keyboard = true;

    // The combined values, as published.
    float steering() const { return steering_; }
    float throttle() const { return throttle_; }
    float brake() const { return brake_; }
    // The on-screen wheel and pedals.
    void set_steering(float value);  // -1 full left .. 1 full right
    void set_throttle(float value);  // -1 full reverse .. 1
    void set_brake(float value);     // 0 .. 1

    void on_frame() override;
    // Released controls: nothing is held while the controls are off.
    void on_disable() override;

  private:
    void update();
    float share(const std::string& axis, float own, bool& holding);
    bool holding_steer_ = false;
    bool holding_throttle_ = false;
    bool holding_brake_ = false;
    float touch_steer_ = 0;
    float touch_throttle_ = 0;
    float touch_brake_ = 0;
    float steering_ = 0;
    float throttle_ = 0;
    float brake_ = 0;
};

}  // namespace te
