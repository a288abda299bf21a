#include "flight/flight_types.h"

#include "flight/cam_stats.h"
#include "flight/camera_switch.h"
#include "flight/follow_camera.h"
#include "flight/material_switch.h"
#include "flight/plane_camera_smooth_follow.h"
#include "flight/plane_controller.h"
#include "flight/spinners.h"
#include "flight/swing_parts.h"
#include "platform/core/registry.h"

void register_flight_types(te::Registry& r) {
    r.component<PlaneController>("PlaneController")
        .field("planeBody", &PlaneController::planeBody)
        .field("rotationSpeedH", &PlaneController::rotationSpeedH)
        .field("rotationSpeedV", &PlaneController::rotationSpeedV)
        .field("moveSpeed", &PlaneController::moveSpeed)
        .field("tiltBackSpeed", &PlaneController::tiltBackSpeed)
        .field("tiltSpeedMesh", &PlaneController::tiltSpeedMesh)
        .field("tiltBackSpeedMesh", &PlaneController::tiltBackSpeedMesh)
        .field("takeOffSpeed", &PlaneController::takeOffSpeed)
        .field("steerSpeed", &PlaneController::steerSpeed)
        .field("maxMeshTilt", &PlaneController::maxMeshTilt)
        .field("maxVerticalAngle", &PlaneController::maxVerticalAngle)
        .field("rb", &PlaneController::rb)
        .field("layerMask", &PlaneController::layerMask)
        .field("h", &PlaneController::h)
        .field("v", &PlaneController::v)
        .field("forwardInput", &PlaneController::forwardInput)
        .field("myAudio", &PlaneController::myAudio)
        .field("takeVerticalInput", &PlaneController::takeVerticalInput)
        .field("takeHorizontalInput", &PlaneController::takeHorizontalInput)
        .field("isGrounded", &PlaneController::isGrounded);

    r.component<CamStats>("CamStats")
        .field("distance", &CamStats::distance)
        .field("height", &CamStats::height)
        .field("rotationDamping", &CamStats::rotationDamping)
        .field("heightDamping", &CamStats::heightDamping);

    r.component<PlaneCameraSmoothFollow>("PlaneCameraSmoothFollow")
        .field("target", &PlaneCameraSmoothFollow::target)
        .field("distance", &PlaneCameraSmoothFollow::distance)
        .field("height", &PlaneCameraSmoothFollow::height)
        .field("damping", &PlaneCameraSmoothFollow::damping)
        .field("smoothRotation", &PlaneCameraSmoothFollow::smoothRotation)
        .field("followBehind", &PlaneCameraSmoothFollow::followBehind)
        .field("rotationDamping", &PlaneCameraSmoothFollow::rotationDamping)
        .op("SetCamStats", &PlaneCameraSmoothFollow::SetCamStats);

    r.component<FollowCamera>("FollowCamera")
        .field("target", &FollowCamera::target)
        .field("car", &FollowCamera::car)
        .field("smooth", &FollowCamera::smooth)
        .field("distance", &FollowCamera::distance)
        .field("height", &FollowCamera::height)
        .field("Angle", &FollowCamera::Angle)
        .field("cameraSwitchView", &FollowCamera::cameraSwitchView)
        .field("lineOfSightMask", &FollowCamera::lineOfSightMask)
        .op("CameraSwitch", &FollowCamera::CameraSwitch)
        .op("CamSwitch", &FollowCamera::CamSwitch)
        .op("GetCarObject", &FollowCamera::GetCarObject);

    r.component<cameraswitch>("cameraswitch")
        .field("cams", &cameraswitch::cams)
        .op("camMainMove", &cameraswitch::camMainMove)
        .op("camOneMove", &cameraswitch::camOneMove);

    r.component<joysticks>("joysticks").field("turnSpeed", &joysticks::turnSpeed);
    r.component<turnu0020L>("turnu0020L").field("turnSpeed", &turnu0020L::turnSpeed);
    r.component<turnu0020R>("turnu0020R").field("turnSpeed", &turnu0020R::turnSpeed);
    r.component<turnu0020rudder>("turnu0020rudder").field("turnSpeed", &turnu0020rudder::turnSpeed);
    r.component<elevators>("elevators")
        .field("turnSpeed", &elevators::turnSpeed)
        .field("angle", &elevators::angle);

    r.component<materialsw>("materialsw")
        .field("myMaterials", &materialsw::myMaterials)
        .field("NextMaterial", &materialsw::NextMaterial)
        .op("NextMaterialUsed", &materialsw::NextMaterialUsed);
    r.component<spin>("spin");
    r.component<RotationScript>("RotationScript").field("speed", &RotationScript::speed);
}
