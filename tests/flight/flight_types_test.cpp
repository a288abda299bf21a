/*
 * Loads one scene that holds the flight components and checks two things: that the JSON settings
 * reach the C++ fields, and that operations can be run from a type name and an operation name. The
 * settings are compared first, because some operations overwrite values that came from the scene.
 * The operations then run on the same live objects, and each is judged by the state it leaves
 * behind or, where nothing else is compared, by the call succeeding.
 */
#include <gtest/gtest.h>

#include <string>

#include "flight/cam_stats.h"
#include "flight/camera_switch.h"
#include "flight/follow_camera.h"
#include "flight/material_switch.h"
#include "flight/plane_camera_smooth_follow.h"
#include "flight/plane_controller.h"
#include "flight/spinners.h"
#include "flight/swing_parts.h"
#include "flight_test.h"

namespace flight_test {
namespace {

// Every field and bound operation, under the names the scenes use.
constexpr const char* kScene = R"({"objects": [
  {"id": "plane", "name": "Plane", "tag": "Player", "components": [
    {"type": "PlaneController", "planeBody": "body", "rotationSpeedH": 2, "rotationSpeedV": 3,
     "moveSpeed": 20, "tiltBackSpeed": 4, "tiltSpeedMesh": 6, "tiltBackSpeedMesh": 7,
     "takeOffSpeed": 11, "steerSpeed": 0.5, "maxMeshTilt": 25, "maxVerticalAngle": 45,
     "layerMask": 3},
    {"type": "CamStats", "distance": 8, "height": 2, "rotationDamping": 1, "heightDamping": 6}]},
  {"id": "body", "name": "Body", "parent": "plane"},
  {"id": "v1", "name": "View1"},
  {"id": "camA", "name": "CamA", "components": [
    {"type": "Camera"},
    {"type": "PlaneCameraSmoothFollow", "target": "plane", "distance": 4, "height": 5,
     "damping": 6, "smoothRotation": false, "followBehind": false, "rotationDamping": 3},
    {"type": "FollowCamera", "enabled": false, "target": "plane", "smooth": 0.5,
     "distance": 6, "height": 2, "Angle": 25, "cameraSwitchView": ["v1"],
     "lineOfSightMask": 8}]},
  {"id": "camB", "name": "CamB", "components": [{"type": "Camera"}]},
  {"id": "ui", "name": "UI", "components": [{"type": "cameraswitch", "cams": ["camA", "camB"]}]},
  {"id": "yoke", "name": "Yoke", "components": [{"type": "joysticks", "turnSpeed": 40}]},
  {"id": "al", "name": "AileronL", "components": [{"type": "turnu0020L", "turnSpeed": 41}]},
  {"id": "ar", "name": "AileronR", "components": [{"type": "turnu0020R", "turnSpeed": 42}]},
  {"id": "rud", "name": "Rudder", "components": [{"type": "turnu0020rudder", "turnSpeed": 43}]},
  {"id": "elev", "name": "Elevator", "components": [
    {"type": "elevators", "turnSpeed": 44, "angle": -10}]},
  {"id": "skin", "name": "Skin", "components": [
    {"type": "MeshRenderer"},
    {"type": "materialsw", "NextMaterial": 1, "myMaterials": [
      {"name": "Red", "color": [1, 0, 0]}, {"name": "Blue", "color": [0, 0, 1]}]}]},
  {"id": "prop", "name": "Prop", "components": [{"type": "spin"}]},
  {"id": "tower", "name": "Tower", "components": [{"type": "RotationScript", "speed": 5}]}
]})";

TEST_F(FlightTest, ScenesSetEveryFieldAndBindEveryOperationByName) {
    load(kScene);
    auto& pc = *find("Plane").get_component<PlaneController>();
    // The scene refers to the object by its id, "body", while find looks it up by its name,
    // "Body". Comparing addresses shows that both lead to the same object.
    EXPECT_EQ(pc.planeBody.get(), &find("Body"));
    EXPECT_FLOAT_EQ(pc.rotationSpeedH, 2);
    EXPECT_FLOAT_EQ(pc.rotationSpeedV, 3);
    EXPECT_FLOAT_EQ(pc.moveSpeed, 20);
    EXPECT_FLOAT_EQ(pc.tiltBackSpeed, 4);
    EXPECT_FLOAT_EQ(pc.tiltSpeedMesh, 6);
    EXPECT_FLOAT_EQ(pc.tiltBackSpeedMesh, 7);
    EXPECT_FLOAT_EQ(pc.takeOffSpeed, 11);
    EXPECT_FLOAT_EQ(pc.steerSpeed, 0.5f);
    EXPECT_FLOAT_EQ(pc.maxMeshTilt, 25);
    EXPECT_FLOAT_EQ(pc.maxVerticalAngle, 45);
    // The mask has one bit per layer, so 3 stands for layers 0 and 1, not for layer 3.
    EXPECT_EQ(pc.layerMask, 3);

    auto& camA = find("CamA");
    auto& pf = *camA.get_component<PlaneCameraSmoothFollow>();
    EXPECT_EQ(pf.target.get(), &find("Plane"));
    // Both switches are set to false in the scene and are read before SetCamStats runs on this
    // component.
    EXPECT_FALSE(pf.smoothRotation);
    EXPECT_FALSE(pf.followBehind);
    EXPECT_FLOAT_EQ(pf.rotationDamping, 3);
    // This component is disabled in the scene. It can still be found and, further down, its
    // operations can still be called.
    auto& fc = *camA.get_component<FollowCamera>();
    EXPECT_FLOAT_EQ(fc.smooth, 0.5f);
    EXPECT_FLOAT_EQ(fc.Angle, 25);
    EXPECT_EQ(fc.lineOfSightMask, 8);
    ASSERT_EQ(fc.cameraSwitchView.size(), 1u);
    // The five turnSpeed values run from 40 to 44 with no repeats, so a setting that landed on the
    // wrong control surface would show up as a wrong number.
    EXPECT_EQ(find("Yoke").get_component<joysticks>()->turnSpeed, 40);
    EXPECT_EQ(find("AileronL").get_component<turnu0020L>()->turnSpeed, 41);
    EXPECT_EQ(find("AileronR").get_component<turnu0020R>()->turnSpeed, 42);
    EXPECT_EQ(find("Rudder").get_component<turnu0020rudder>()->turnSpeed, 43);
    EXPECT_EQ(find("Elevator").get_component<elevators>()->turnSpeed, 44);
    EXPECT_EQ(find("Elevator").get_component<elevators>()->angle, -10);

    // Calls go through the registry by text, as a scene binding does, so a renamed operation fails
    // here at run time even though the code still compiles. A failure prints the operation and the
    // registry's error, and the test carries on.
    const auto call = [this](te::SceneObject& o, const char* type, const char* op) {
        std::string error;
        EXPECT_TRUE(engine().registry().call(o, type, op, nullptr, error)) << op << error;
    };
    // The scene gave this camera distance 4 and height 5. Afterwards it holds 8 and 2, the values
    // of the CamStats on its target, the plane.
    call(camA, "PlaneCameraSmoothFollow", "SetCamStats");
    EXPECT_FLOAT_EQ(pf.distance, 8);
    EXPECT_FLOAT_EQ(pf.height, 2);
    EXPECT_FLOAT_EQ(pf.damping, 6);

    // With a single entry in cameraSwitchView, the first call leaves the index at 1 and the second
    // brings it back to 0. The order matters, since the second check relies on the state left by
    // the first.
    call(camA, "FollowCamera", "CameraSwitch");
    EXPECT_EQ(fc.switch_index(), 1);
    call(camA, "FollowCamera", "CamSwitch");
    EXPECT_EQ(fc.switch_index(), 0);
    call(camA, "FollowCamera", "GetCarObject");

    auto* cam_a = camA.get_component<te::Camera>();
    auto* cam_b = find("CamB").get_component<te::Camera>();
    // cams lists camA first and camB second. camOneMove leaves only the second enabled and
    // camMainMove only the first, so running them in this order makes both cameras change state
    // twice.
    call(find("UI"), "cameraswitch", "camOneMove");
    EXPECT_FALSE(cam_a->enabled());
    EXPECT_TRUE(cam_b->enabled());
    call(find("UI"), "cameraswitch", "camMainMove");
    EXPECT_TRUE(cam_a->enabled());
    EXPECT_FALSE(cam_b->enabled());

    call(find("Skin"), "materialsw", "NextMaterialUsed");
    // NextMaterial is 1 in the scene and positions count from zero, so one call puts on the second
    // material, Blue, and not Red.
    EXPECT_EQ(find("Skin").get_component<te::MeshRenderer>()->shared_material().name, "Blue");

    EXPECT_FLOAT_EQ(find("Tower").get_component<RotationScript>()->speed, 5);
    EXPECT_NE(find("Prop").get_component<spin>(), nullptr);
}

}  // namespace
}  // namespace flight_test
