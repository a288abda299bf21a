#include "missions/mission_types.h"

#include "missions/hand_over.h"
#include "missions/hazards.h"
#include "missions/levels_script.h"
#include "missions/parking_script.h"
#include "platform/core/registry.h"

void register_mission_types(te::Registry& r) {
    r.component<Levels_Script>("Levels_Script")
        .field("mPerson", &Levels_Script::mPerson)
        .field("mStandingMan", &Levels_Script::mStandingMan)
        .op("GetActivePerson", &Levels_Script::GetActivePerson)
        .op("ActivateLevelPerson", &Levels_Script::ActivateLevelPerson);
    r.component<CollisionScript>("CollisionScript")
        .field("planeControls", &CollisionScript::planeControls)
        .field("plane", &CollisionScript::plane)
        .field("throttle", &CollisionScript::throttle);
    r.component<CollisionAirPlaneBuilding>("CollisionAirPlaneBuilding")
        .field("Image", &CollisionAirPlaneBuilding::Image)
        .field("blast", &CollisionAirPlaneBuilding::blast)
        .field("camera", &CollisionAirPlaneBuilding::camera);
    r.component<WaterScript>("WaterScript")
        .field("blast", &WaterScript::blast)
        .field("camera", &WaterScript::camera);
    r.component<LiftUp>("LiftUp");
    r.component<SpeedDown>("SpeedDown");
    r.component<Destory>("Destory");

    using P = ParkingScript;
    r.component<P>("ParkingScript")
        .field("parkingImg", &P::parkingImg)
        .field("once", &P::once)
        .field("Drive_Component", &P::Drive_Component)
        .field("Mobile_Component", &P::Mobile_Component)
        .field("Drive_Cam", &P::Drive_Cam)
        .field("Car2", &P::Car2)
        .field("Car1", &P::Car1)
        .field("Plane", &P::Plane)
        .field("IsParked", &P::IsParked)
        .field("pImg", &P::pImg);

    r.component<StandingBoy>("StandingBoy")
        .field("bCase", &StandingBoy::bCase)
        .field("golf_Kit", &StandingBoy::golf_Kit);
    r.component<SecondManOn>("SecondManOn")
        .field("Mobile_Component", &SecondManOn::Mobile_Component);
    using C = CarControlsActivation;
    r.component<C>("CarControlsActivation")
        .field("Drive_Component", &C::Drive_Component)
        .field("Mobile_Component", &C::Mobile_Component)
        .field("Drive_Cam", &C::Drive_Cam)
        .field("isObjective", &C::isObjective);
}
