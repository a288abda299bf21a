#include "platform/packages/package_types.h"

#include "platform/core/registry.h"
#include "platform/packages/character.h"
#include "platform/packages/joystick.h"
#include "platform/packages/minimap.h"
#include "platform/packages/vehicle.h"

namespace te {

void register_package_types(Registry& r) {
    using V = VehicleController;
    r.component<V>("VehicleController")
        .field("engine_sound", &V::engine_sound)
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
        .op("set_engine_sound_enabled", &V::set_engine_sound_enabled);
    r.component<VehicleCamera>("VehicleCamera")
        .field("player_car", &VehicleCamera::player_car)
        .field("distance", &VehicleCamera::distance)
        .field("height", &VehicleCamera::height)
        .field("damping", &VehicleCamera::damping)
        .field("wall_mask", &VehicleCamera::wall_mask)
        .field("wall_margin", &VehicleCamera::wall_margin);
    r.component<DrivingControls>("DrivingControls")
        .field("steer_axis", &DrivingControls::steer_axis)
        .field("throttle_axis", &DrivingControls::throttle_axis)
        .field("brake_axis", &DrivingControls::brake_axis)
        .field("keyboard", &DrivingControls::keyboard)
        .op("set_steering", &DrivingControls::set_steering)
        .op("set_throttle", &DrivingControls::set_throttle)
        .op("set_brake", &DrivingControls::set_brake);
    r.component<Minimap>("Minimap")
        .field("target", &Minimap::target)
        .field("height", &Minimap::height)
        .field("zoom", &Minimap::zoom)
        .field("rotate_with_target", &Minimap::rotate_with_target);
    r.component<MinimapIcon>("MinimapIcon")
        .field("icon", &MinimapIcon::icon)
        .field("color", &MinimapIcon::color)
        .field("size", &MinimapIcon::size)
        .field("rotate_with_object", &MinimapIcon::rotate_with_object);
    using J = VirtualJoystick;
    r.component<J>("VirtualJoystick")
        .field("rect", &J::rect)
        .field("horizontal_axis", &J::horizontal_axis)
        .field("vertical_axis", &J::vertical_axis)
        .field("keyboard", &J::keyboard)
        .field("dead_zone", &J::dead_zone)
        .field("radius", &J::radius)
        .op("release", &J::release);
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

}  // namespace te
