#pragma once
// The Bullet raycast vehicle behind the car-physics package. Internal to the engine: the
// packages include it, game code never does, and it shows no Bullet type.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace te {
class RigidBody;
}

namespace te::physics_detail {

struct WheelSetup {
    Vec3 connection{0, 0, 0};  // top of the suspension, in the chassis frame
    bool front = false;        // steers
};

struct VehicleSetup {
    std::vector<WheelSetup> wheels;
    float wheel_radius = 0.35f;
    float suspension_rest = 0.3f;       // metres
    float suspension_travel = 0.2f;     // metres, either way
    float suspension_stiffness = 30;    // per kilogram of car
    float damping_compression = 4.4f;   // per kilogram of car
    float damping_relaxation = 2.3f;    // per kilogram of car
    float friction_slip = 3.0f;         // grip
    float roll_influence = 0.1f;        // 0 keeps the car upright, 1 is fully physical
    float max_suspension_force = 1e5f;  // newtons per wheel
};

struct WheelReading {
    bool contact = false;
    float suspension_length = 0;
    float rotation = 0;            // spin, radians
    float steering = 0;            // radians
    Vec3 local_position{0, 0, 0};  // wheel centre in the chassis frame
};

class RaycastVehicle {
  public:
    RaycastVehicle();
    ~RaycastVehicle();
    RaycastVehicle(const RaycastVehicle&) = delete;
    RaycastVehicle& operator=(const RaycastVehicle&) = delete;

    // Takes effect at the next update.
    void configure(const VehicleSetup& setup);

    // One vehicle step of `dt` for the car whose chassis is `body`: wheel rays, suspension,
    // engine force and brakes per wheel (newtons), front wheels turned by `steer` radians
    // (positive turns right). False, and nothing done, when the body is not in the world or
    // not moved by the solver (kinematic, inactive).
    bool update(RigidBody& body, float dt, float engine_force, float brake_force, float steer);

    // Whether the wheels' rays are cast together (the default) or one by one; both find the
    // same, bit for bit. Takes effect at the next update.
    void set_batched_casts(bool batched);

    // Speed along the chassis' forward axis at the last update, metres per second.
    float forward_speed() const;
    std::size_t wheel_count() const;
    WheelReading wheel(std::size_t index) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace te::physics_detail
