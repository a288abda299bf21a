/*
 * Makes the vehicle, driving, minimap, joystick and character components known to a registry by
 * calling each one's own static registration; a new component of these packages needs its line
 * here too.
 */
#include "platform/packages/package_types.h"

#include "platform/core/registry.h"
#include "platform/packages/character.h"
#include "platform/packages/joystick.h"
#include "platform/packages/minimap.h"
#include "platform/packages/vehicle.h"

namespace te {

void register_package_types(Registry& r) {
    VehicleController::register_type(r);
    VehicleCamera::register_type(r);
    DrivingControls::register_type(r);
    Minimap::register_type(r);
    MinimapIcon::register_type(r);
    VirtualJoystick::register_type(r);
    CharacterMover::register_type(r);
    LimbSwing::register_type(r);
}

}  // namespace te
