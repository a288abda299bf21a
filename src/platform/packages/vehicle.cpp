/*
 * Drives cars on a raycast vehicle, trails one with a camera and merges touch, keyboard and axis
 * input. The controls settle three values, steering, throttle and brake; after the world step a
 * per-engine system calls each active car's vehicle_step, which turns those values into force,
 * brake and wheel angle, updates the raycast vehicle and passes the result on to sound, smoke and
 * wheel objects. The camera works apart from this, in the late frame, and reads only the car's
 * transform. A car needs its chassis body before it can be configured, so every step tries again
 * until that has worked.
 */
#include "platform/packages/vehicle.h"

#include <algorithm>
#include <cmath>

#include "platform/core/effects.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/packages/input_axes.h"
#include "platform/physics/physics.h"
#include "platform/physics/raycast_vehicle.h"

namespace te {

namespace {

// Runs every car's vehicle step after each world step, enabled or not: the springs carry a
// parked car too.
class VehicleSystem : public EngineSystem {
  public:
    explicit VehicleSystem(Engine&) {}
    int order() const override { return system_order("VehicleSystem"); }
    void add(VehicleController& car) { cars_.emplace_back(&car); }
    void physics_step(float dt) override {
        // Nothing unregisters a car, so entries whose car is gone are dropped here, before the
        // loop.
        std::erase_if(cars_, [](const Ref<VehicleController>& r) { return !r; });
        // An index and a fresh size on each pass keep the loop valid even if a step adds a car and
        // the vector reallocates.
        for (size_t i = 0; i < cars_.size(); ++i) {
            VehicleController* car = cars_[i].get();
            // A car on an inactive object is skipped altogether, springs included; a disabled
            // controller on an active object is not.
            if (car && car->object().active_in_hierarchy()) car->vehicle_step(dt);
        }
    }

  private:
    std::vector<Ref<VehicleController>> cars_;
};

// Rolling resistance, newtons per wheel, so a car left alone coasts to a stop.
constexpr float kRollingBrake = 120.0f;
// Below this speed (m/s) a reverse command reverses instead of braking.
constexpr float kReverseBelow = 1.0f;
// Below this speed (m/s) a parked car's brakes also hold it against the slope.
constexpr float kHoldBelow = 0.5f;

}  // namespace

// ---------------------------------------------------------------- VehicleController

VehicleController::VehicleController() = default;
// Defaulted here and not in the header, because destroying the unique_ptr needs the full
// RaycastVehicle type, which the header only declares.
VehicleController::~VehicleController() = default;

void VehicleController::set_engine_sound_enabled(bool on) {
    if (AudioSource* sound = engine_sound.get()) sound->set_enabled(on);
}

bool VehicleController::engine_sound_enabled() const {
    const AudioSource* sound = engine_sound.get();
    return sound && sound->enabled();
}

void VehicleController::on_create() {
    engine().system<PhysicsWorld>();  // first, so the cars step after the world
    engine().system<VehicleSystem>().add(*this);
}

void VehicleController::on_start() {
    configure();
}

// Keeps the body it found and searches again whenever the reference is empty, so a body added
// after the car is still picked up.
RigidBody* VehicleController::chassis() {
    if (RigidBody* b = body_.get()) return b;
    body_ = object().get_component<RigidBody>();
    return body_.get();
}

void VehicleController::configure() {
    if (configured_) return;
    RigidBody* body = chassis();
    if (!body) return;
    // Set only once a body exists, so an earlier call leaves the way open for another try. After
    // this the sizes, springs and grip are fixed: later changes to those fields do not reach the
    // vehicle.
    configured_ = true;
    if (mass > 0) body->set_mass(mass);
    physics_detail::VehicleSetup setup;
    setup.wheel_radius = wheel_radius;
    setup.suspension_rest = suspension_rest;
    setup.suspension_travel = suspension_travel;
    setup.suspension_stiffness = suspension_stiffness;
    setup.damping_compression = damping_compression;
    setup.damping_relaxation = damping_relaxation;
    setup.friction_slip = grip;
    setup.roll_influence = roll_influence;
    // Wheel centres are given at rest, and the setup takes points one rest length higher. With the
    // defaults a centre at y = -0.3 becomes a point at y = 0.
    const Vec3 lift(0, suspension_rest, 0);
    // One empty entry is enough to place all four wheels from the sizes instead.
    if (wheels.size() == 4 && std::all_of(wheels.begin(), wheels.end(),
                                          [](const Ref<SceneObject>& w) { return bool(w); })) {
        for (size_t i = 0; i < 4; ++i) {
            // Read before any step has moved the wheel objects, so this is where the scene placed
            // them, turned into the chassis frame. The first two are the front wheels.
            const Vec3 centre =
                transform().inverse_transform_point(wheels[i]->transform().position());
            setup.wheels.push_back({centre + lift, i < 2});
        }
    } else {
        // The defaults give x = 0.8 and z = 1.3, with the front axle at positive z. The order
        // matches the wheels list: front left, front right, rear left, rear right.
        const float x = track * 0.5f;
        const float z = wheel_base * 0.5f;
        const float y = wheel_height;
        setup.wheels = {{Vec3(-x, y, z) + lift, true},
                        {Vec3(x, y, z) + lift, true},
                        {Vec3(-x, y, -z) + lift, false},
                        {Vec3(x, y, -z) + lift, false}};
    }
    vehicle_ = std::make_unique<physics_detail::RaycastVehicle>();
    vehicle_->configure(setup);
}

DrivingControls* VehicleController::find_controls() {
    // Controls assigned by hand rule out the search: while they are off the car gets no input,
    // even if others in the scene are live.
    if (DrivingControls* c = controls.get()) return c->is_active_and_enabled() ? c : nullptr;
    DrivingControls* c = found_controls_.get();
    if (!c || !c->is_active_and_enabled()) {
        // Which controls are live, and which is first, change only with the scene's structure:
        // searched in this one already, the search would find what it found (unless that is
        // gone since).
        const std::uint64_t version = scene().structure_version();
        // Search again when the structure has changed, or when controls found earlier have
        // vanished, which shows as an empty reference without the missing flag. A scene without
        // controls is thus searched once per structure version, not on every step.
        if (version != controls_looked_at_ || (!c && !controls_missing_)) {
            c = scene().first_component<DrivingControls>();
            found_controls_ = c;
            controls_missing_ = c == nullptr;
            controls_looked_at_ = version;
        }
    }
    // Cached controls can be off while the structure is unchanged; they stay cached but give no
    // input until they are on again.
    return c && c->is_active_and_enabled() ? c : nullptr;
}

void VehicleController::vehicle_step(float dt) {
    configure();
    RigidBody* body = chassis();
    if (!vehicle_ || !body) return;

    // These stay 0 when the controller is disabled or no controls are live, so an enabled car
    // without controls simply coasts.
    float throttle = 0, steer_in = 0, brake_in = 0;
    if (enabled()) {
        if (DrivingControls* c = find_controls()) {
            throttle = c->throttle();
            steer_in = c->steering();
            brake_in = c->brake();
        }
    }
    // The speed left by the previous step; this step's value is known only after the update below.
    const float speed = speed_;
    // The floor of 0.1 keeps the divisions by top valid when max_speed is 0 or negative.
    const float top = std::max(max_speed, 0.1f);
    const float fraction = std::clamp(std::fabs(speed) / top, 0.0f, 1.0f);

    // Steering narrows with speed, and the wheels turn at a limited rate.
    const float limit = max_steer_angle + (high_speed_steer_angle - max_steer_angle) * fraction;
    // With the defaults, at 15 m/s the fraction is 0.5, so full lock is 30 + (6 - 30) * 0.5 = 18
    // degrees. The fraction uses the size of the speed, so reversing narrows the steering too.
    const float target = steer_in * limit;
    // At 120 degrees per second, a step of 0.02 s turns the wheels by at most 2.4 degrees.
    const float step = steer_rate * dt;
    steer_ += std::clamp(target - steer_, -step, step);

    float force = 0;
    float brake = brake_in * brake_force;
    if (!enabled()) {
        // A parked car's wheels straighten at once, without the rate limit.
        steer_ = 0;
        brake = hold_brake_force;
    } else if (throttle > 0) {
        // At max_speed the engine is cut, not the speed: force stays 0 and the rolling brake below
        // takes over.
        if (speed < max_speed) force = engine_force * throttle;
    } else if (throttle < 0) {
        if (speed > kReverseBelow) {
            // Still rolling forward, so the reverse command brakes, and the stronger of it and the
            // pedal counts. Throttle -0.5 with the pedal free gives 3000 of the default 6000
            // newtons.
            brake = std::max(brake, -throttle * brake_force);
        } else if (speed > -max_reverse_speed) {
            // Throttle is negative here, and so is the force, which drives the car backwards.
            force = reverse_force * throttle;
        }
    }
    // Applies whenever the engine gives no force, so a light touch on the brake never slows the
    // car less than coasting does.
    if (force == 0 && brake < kRollingBrake) brake = kRollingBrake;

    // The brakes act on what the car is moving at, so on a slope it would creep by what
    // gravity adds in each step. A parked car's brakes hold that too, like static friction.
    if (!enabled() && std::fabs(speed) < kHoldBelow && !body->is_kinematic()) {
        if (PhysicsWorld* world = engine().find_system<PhysicsWorld>()) {
            // Taking away the part of the weight along the car's up axis leaves the part that
            // pulls it down the slope, and the opposite of that is pushed. For 1400 kg on a 10
            // degree slope, at 9.81 m/s² of gravity, this is about 2385 newtons. The springs still
            // carry the rest.
            const Vec3 weight = world->gravity() * body->mass();
            const Vec3 n = transform().up();
            body->add_force(-(weight - n * glm::dot(weight, n)));
        }
    }
    // When the update reports false, the speed is taken as 0, so steering and sound do not go on
    // with an old value.
    if (vehicle_->update(*body, dt, force, brake, glm::radians(steer_))) {
        speed_ = vehicle_->forward_speed();
    } else {
        speed_ = 0;
    }
    engine_speed_ = std::clamp(std::fabs(speed_) / top, 0.0f, 1.0f);
    // The load moves towards the throttle by at most this much. At the default rate of 4 it goes
    // from idle to full in a quarter of a second; a negative rate counts as 0 and freezes it.
    const float load_step = std::max(engine_load_rate, 0.0f) * dt;
    engine_load_ += std::clamp(std::fabs(throttle) - engine_load_, -load_step, load_step);
    if (ParticleEmitter* smoke = tyre_smoke.get()) {
        // Hard on the brakes at speed, the tyres smoke; the harder and faster, the more.
        const float hard =
            std::clamp((brake / std::max(brake_force, 1.0f) - 0.4f) / 0.6f, 0.0f, 1.0f);
        // Speed counts from 3 m/s and fully from 15; braking counts from 40 percent of
        // brake_force. At 9 m/s with the brake at 70 percent both factors are 0.5, so the emission
        // is 0.25.
        const float fast = std::clamp((std::fabs(speed_) - 3.0f) / 12.0f, 0.0f, 1.0f);
        // A disabled controller is forced to 0, since its holding brake would otherwise pass for
        // hard braking.
        smoke->emission = enabled() ? hard * fast : 0.0f;
    }
    if (AudioSource* sound = engine_sound.get()) {
        // Mostly the road speed, with the throttle on top: the note jumps when the pedal goes
        // down, before the car has picked up speed.
        const float rev = std::clamp(0.75f * engine_speed_ + 0.25f * engine_load_, 0.0f, 1.0f);
        const float loud = std::clamp(0.5f * engine_speed_ + 0.5f * engine_load_, 0.0f, 1.0f);
        // Full throttle from a standstill, once the load has risen to 1, gives rev 0.25 and loud
        // 0.5. With the defaults that is pitch 0.8 + 1.2 * 0.25 = 1.1 and volume 0.25 + 0.35 * 0.5
        // = 0.425.
        sound->pitch = engine_pitch_idle + (engine_pitch_max - engine_pitch_idle) * rev;
        sound->volume = engine_volume_idle + (engine_volume_max - engine_volume_idle) * loud;
    }

    // Objects follow the wheels only when the list has four entries; an empty entry among them is
    // passed over and the others still move.
    if (wheels.size() == 4) {
        for (size_t i = 0; i < 4; ++i) {
            SceneObject* w = wheels[i].get();
            if (!w) continue;
            const physics_detail::WheelReading r = vehicle_->wheel(i);
            w->transform().set_position(transform().transform_point(r.local_position));
            // The rightmost turn applies first: the wheel spins about its axle, is then steered
            // about the up axis, and last takes on the car's own rotation. Another order would
            // make a steered wheel wobble.
            w->transform().set_rotation(transform().rotation() * glm::angleAxis(r.steering, kUp) *
                                        glm::angleAxis(r.rotation, kRight));
        }
    }
}

std::size_t VehicleController::wheel_count() const {
    return vehicle_ ? vehicle_->wheel_count() : 0;
}

bool VehicleController::wheel_grounded(std::size_t index) const {
    // False until the vehicle is configured. The index is handed on unchecked, so keep it below
    // wheel_count().
    return vehicle_ && vehicle_->wheel(index).contact;
}

// ---------------------------------------------------------------- VehicleCamera

void VehicleCamera::follow(SceneObject& car) {
    player_car = Ref<SceneObject>(&car);
}

void VehicleCamera::on_late_frame() {
    SceneObject* car = player_car.get();
    if (!car) return;
    const Transform& t = car->transform();
    const Vec3 target = t.position();
    // Despite its name this is the way the car faces, so subtracting it puts the camera behind.
    // Height is dropped so that a pitching car does not swing the camera up and down.
    Vec3 back = t.forward();
    back.y = 0;
    // A car standing on its nose or tail has no level heading, and normalizing a zero vector would
    // give NaN.
    if (glm::length(back) < 1e-4f) back = kForward;
    back = glm::normalize(back);
    Vec3 wanted = target - back * distance + kUp * height;

    // Never behind a wall: come in front of whatever stands between the car and the camera.
    const Vec3 pivot = target + kUp * (height * 0.5f);
    RaycastHit hit;
    bool blocked = false;
    // A mask of 0 turns the wall test off, here and for the catch-up below.
    if (wall_mask != 0 && linecast(scene(), pivot, wanted, wall_mask, &hit)) {
        const Vec3 dir = glm::normalize(wanted - pivot);
        // Steps back from the wall towards the pivot, but never past it: with a margin of 0.3 and
        // a hit at 0.2, the camera lands on the pivot.
        wanted = hit.point - dir * std::min(wall_margin, hit.distance);
        blocked = true;
    }
    Vec3 position = wanted;
    // A camera given a new car jumps straight to its place instead of gliding there from the old
    // one.
    const bool first = placed_for_.get() != car;
    // A blocked camera skips the smoothing as well, since easing would leave it behind the wall
    // for some frames.
    if (!first && !blocked) {
        const float dt = engine().time().frame_delta();
        // The exponential makes the catch-up independent of the frame rate and keeps k below or at
        // 1, so it never overshoots. With damping 6 and a frame of 1/60 s, k is about 0.095; a
        // negative damping counts as 0, and the camera stays put.
        const float k = 1.0f - std::exp(-std::max(damping, 0.0f) * dt);
        position = transform().position() + (wanted - transform().position()) * k;
        // Catching up must not cut through a wall either.
        if (wall_mask != 0 && linecast(scene(), pivot, position, wall_mask, &hit)) {
            const Vec3 dir = glm::normalize(position - pivot);
            position = hit.point - dir * std::min(wall_margin, hit.distance);
        }
    }
    placed_for_ = car;
    transform().set_position(position);
    Vec3 aim = target + kUp * look_height + back * look_ahead;
    // Never a degenerate look: an aim on the camera itself keeps the plain target.
    if (glm::length(aim - position) < 1e-3f) aim = target;
    transform().look_at(aim);
}

// ---------------------------------------------------------------- DrivingControls

void DrivingControls::set_steering(float value) {
    // The value is kept until the next call or until the controls are disabled, so whoever moves
    // the wheel must send 0 on release. The pedals work the same way.
    touch_steer_ = std::clamp(value, -1.0f, 1.0f);
    update();
}

void DrivingControls::set_throttle(float value) {
    touch_throttle_ = std::clamp(value, -1.0f, 1.0f);
    update();
}

void DrivingControls::set_brake(float value) {
    touch_brake_ = std::clamp(value, 0.0f, 1.0f);
    update();
}

// Keys and axes are polled, so the values are worked out every frame even if no setter is called.
void DrivingControls::on_frame() {
    update();
}

void DrivingControls::update() {
    // Setters can be called while the controls are off; the outputs must stay 0 and nothing may be
    // published then.
    if (!is_active_and_enabled()) {
        steering_ = throttle_ = brake_ = 0;
        return;
    }
    const Input& in = engine().input();
    const bool k = keyboard;
    // Two keys for one command count as one, and opposite commands cancel: Left with D gives 0.
    auto key = [&](Key a, Key b) { return k && (in.held(a) || in.held(b)) ? 1.0f : 0.0f; };
    const float keys_steer = key(Key::Right, Key::D) - key(Key::Left, Key::A);
    const float keys_throttle = key(Key::Up, Key::W) - key(Key::Down, Key::S);
    const float keys_brake = k && in.held(Key::Space) ? 1.0f : 0.0f;
    // Touch and keys add up before the clamp, so a wheel at 0.6 with the right key held gives 1,
    // not 1.6.
    steering_ =
        share(steer_axis, std::clamp(touch_steer_ + keys_steer, -1.0f, 1.0f), holding_steer_);
    throttle_ = share(throttle_axis, std::clamp(touch_throttle_ + keys_throttle, -1.0f, 1.0f),
                      holding_throttle_);
    // Clamped a second time because the value may come from the axis, which can carry something
    // outside 0 to 1.
    brake_ = std::clamp(
        share(brake_axis, std::clamp(touch_brake_ + keys_brake, 0.0f, 1.0f), holding_brake_), 0.0f,
        1.0f);
}

// Our own value while held (and 0 once when let go); otherwise what the axis carries.
float DrivingControls::share(const std::string& axis, float own, bool& holding) {
    const bool now = own != 0;
    // On the first update after release, holding is still true, so a 0 goes out once. After that
    // the axis is left alone; publishing 0 every frame would wipe out the gamepad's value.
    if (now || holding) publish_axis(engine(), axis, own);
    holding = now;
    if (now || axis.empty()) return own;
    return engine().input().axis(axis);
}

void DrivingControls::on_disable() {
    // Clearing the touch values keeps a pedal pressed at this moment from acting again on the next
    // enable.
    touch_steer_ = touch_throttle_ = touch_brake_ = 0;
    steering_ = throttle_ = brake_ = 0;
    holding_steer_ = holding_throttle_ = holding_brake_ = false;
    // Sent whether or not anything was held, so other readers of the axes do not keep a stale
    // value.
    publish_axis(engine(), steer_axis, 0);
    publish_axis(engine(), throttle_axis, 0);
    publish_axis(engine(), brake_axis, 0);
}

// Only settings are registered. Speed, load, steering angle and the configured flag are not, so
// they start from their initial values.
void VehicleController::register_type(Registry& r) {
    using V = VehicleController;
    r.component<V>("VehicleController")
        .field("engine_sound", &V::engine_sound)
        .field("tyre_smoke", &V::tyre_smoke)
        .field("controls", &V::controls)
        .field("mass", &V::mass)
        .field("engine_force", &V::engine_force)
        .field("reverse_force", &V::reverse_force)
        .field("brake_force", &V::brake_force)
        .field("hold_brake_force", &V::hold_brake_force)
        .field("max_speed", &V::max_speed)
        .field("max_reverse_speed", &V::max_reverse_speed)
        .field("max_steer_angle", &V::max_steer_angle)
        .field("high_speed_steer_angle", &V::high_speed_steer_angle)
        .field("steer_rate", &V::steer_rate)
        .field("wheel_base", &V::wheel_base)
        .field("track", &V::track)
        .field("wheel_height", &V::wheel_height)
        .field("wheel_radius", &V::wheel_radius)
        .field("wheels", &V::wheels)
        .field("suspension_rest", &V::suspension_rest)
        .field("suspension_travel", &V::suspension_travel)
        .field("suspension_stiffness", &V::suspension_stiffness)
        .field("damping_compression", &V::damping_compression)
        .field("damping_relaxation", &V::damping_relaxation)
        .field("grip", &V::grip)
        .field("roll_influence", &V::roll_influence)
        .field("engine_pitch_idle", &V::engine_pitch_idle)
        .field("engine_pitch_max", &V::engine_pitch_max)
        .field("engine_volume_idle", &V::engine_volume_idle)
        .field("engine_volume_max", &V::engine_volume_max)
        .field("engine_load_rate", &V::engine_load_rate)
        .op("set_engine_sound_enabled", &V::set_engine_sound_enabled);
}

// The car last placed for is not registered, so the first late frame with a car puts the camera in
// place at once.
void VehicleCamera::register_type(Registry& r) {
    r.component<VehicleCamera>("VehicleCamera")
        .field("player_car", &VehicleCamera::player_car)
        .field("distance", &VehicleCamera::distance)
        .field("height", &VehicleCamera::height)
        .field("look_height", &VehicleCamera::look_height)
        .field("look_ahead", &VehicleCamera::look_ahead)
        .field("damping", &VehicleCamera::damping)
        .field("wall_mask", &VehicleCamera::wall_mask)
        .field("wall_margin", &VehicleCamera::wall_margin);
}

// The setters for the on-screen controls are registered as operations, while the held and combined
// values stay out.
void DrivingControls::register_type(Registry& r) {
    r.component<DrivingControls>("DrivingControls")
        .field("steer_axis", &DrivingControls::steer_axis)
        .field("throttle_axis", &DrivingControls::throttle_axis)
        .field("brake_axis", &DrivingControls::brake_axis)
        .field("keyboard", &DrivingControls::keyboard)
        .op("set_steering", &DrivingControls::set_steering)
        .op("set_throttle", &DrivingControls::set_throttle)
        .op("set_brake", &DrivingControls::set_brake);
}

}  // namespace te
