/*
 * Registers the flight components with the engine's registry in a single call, leaving each type
 * to describe itself in its own register_type. A new flight component needs its include and its
 * call added here, since nothing in this function finds types by itself.
 */
#include "flight/flight_types.h"

#include "flight/cam_stats.h"
#include "flight/camera_switch.h"
#include "flight/engine_exhaust.h"
#include "flight/follow_camera.h"
#include "flight/material_switch.h"
#include "flight/plane_camera_smooth_follow.h"
#include "flight/plane_controller.h"
#include "flight/spinners.h"
#include "flight/swing_parts.h"
#include "platform/core/registry.h"

void register_flight_types(te::Registry& r) {
    PlaneController::register_type(r);
    CamStats::register_type(r);
    PlaneCameraSmoothFollow::register_type(r);
    FollowCamera::register_type(r);
    cameraswitch::register_type(r);
    joysticks::register_type(r);
    turnu0020L::register_type(r);
    turnu0020R::register_type(r);
    turnu0020rudder::register_type(r);
    elevators::register_type(r);
    materialsw::register_type(r);
    spin::register_type(r);
    RotationScript::register_type(r);
    EngineExhaust::register_type(r);
}
