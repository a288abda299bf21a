#include "platform/packages/package_types.h"

#include "platform/core/registry.h"
#include "platform/packages/minimap.h"
#include "platform/packages/vehicle.h"

namespace te {

void register_package_types(Registry& r) {
    r.component<VehicleController>("VehicleController")
        .field("engine_sound", &VehicleController::engine_sound)
        .field("max_speed", &VehicleController::max_speed)
        .field("max_steer_angle", &VehicleController::max_steer_angle)
        .op("set_engine_sound_enabled", &VehicleController::set_engine_sound_enabled);
    r.component<VehicleCamera>("VehicleCamera")
        .field("player_car", &VehicleCamera::player_car)
        .field("distance", &VehicleCamera::distance)
        .field("height", &VehicleCamera::height);
    r.component<DrivingControls>("DrivingControls")
        .field("steer_axis", &DrivingControls::steer_axis)
        .field("throttle_axis", &DrivingControls::throttle_axis)
        .field("brake_axis", &DrivingControls::brake_axis)
        .op("set_steering", &DrivingControls::set_steering)
        .op("set_throttle", &DrivingControls::set_throttle)
        .op("set_brake", &DrivingControls::set_brake);
    r.component<Minimap>("Minimap")
        .field("target", &Minimap::target)
        .field("height", &Minimap::height)
        .field("zoom", &Minimap::zoom);
    r.component<MinimapIcon>("MinimapIcon")
        .field("icon", &MinimapIcon::icon)
        .field("color", &MinimapIcon::color)
        .field("size", &MinimapIcon::size)
        .field("rotate_with_object", &MinimapIcon::rotate_with_object);
}

}  // namespace te
