/*
 * Gathers the register_type calls of the mission components behind one function, so a new
 * component needs its header and its own line here to be registered with the others.
 */
#include "missions/mission_types.h"

#include "missions/hand_over.h"
#include "missions/hazards.h"
#include "missions/parking_script.h"
#include "platform/core/registry.h"

void register_mission_types(te::Registry& r) {
    CollisionScript::register_type(r);
    CollisionAirPlaneBuilding::register_type(r);
    WaterScript::register_type(r);
    LiftUp::register_type(r);
    SpeedDown::register_type(r);
    Destory::register_type(r);
    ParkingScript::register_type(r);
    StandingBoy::register_type(r);
    SecondManOn::register_type(r);
    CarControlsActivation::register_type(r);
}
