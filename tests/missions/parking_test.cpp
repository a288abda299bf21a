// The parking sequence: what runs for each level and count, and its edge cases.
#include <gmock/gmock.h>

#include "flight/follow_camera.h"
#include "flight/plane_camera_smooth_follow.h"
#include "mission_test.h"
#include "platform/core/camera.h"
#include "platform/packages/minimap.h"

namespace mission_test {
namespace {

class ParkingTest : public MissionTest {
  public:
    // Level `level` with `count` objectives left when something enters a zone.
    void StartAt(int level, int count) {
        if (level >= 1 && level <= 8) SetObjectives(level, count);
        Start(level);
        Game().Objectives = count;  // level 1 waits for its story to set it
        Frames(2);
    }
    // Seconds of game time from now until the zone's Parking_Pos has ended.
    double RunParking(const std::string& zone) {
        const double t0 = engine().time().now();
        for (int budget = 5000; budget > 0; --budget) {
            if (!Zone(zone).routine_running(Zone(zone).parking_routine())) break;
            engine().step(kStep);
        }
        return engine().time().now() - t0;
    }
    bool Kinematic(const std::string& name) {
        return Find(name).get_component<te::RigidBody>()->is_kinematic();
    }
    float Drag(const std::string& name) {
        return Find(name).get_component<te::RigidBody>()->drag();
    }
};

struct Row {
    int level;
    int count;               // objectives left at the entry
    int completed;           // objectives the routine completes
    double waits;            // after the 4-s prologue
    const char* controlled;  // afterwards; "" for unchanged
    bool driving;            // Drive_Component active afterwards
};

// One row per line of the table of what runs.
const Row kRows[] = {
    {1, 1, 0, 1, "Person", false},       // Block 1
    {1, 2, 0, 0, "", false},             // nothing
    {2, 3, 1, 7, "", true},              // 2, 10, 11, 12
    {2, 2, 1, 7, "", true},              // 3, 10, 11, 12
    {2, 1, 1, 7, "", true},              // 4, 10, 11, 12
    {3, 3, 1, 3, "Car2", true},          // 5, 13, 17
    {3, 2, 0, 0, "", false},             // 6
    {3, 1, 1, 3, "", true},              // 13, 17
    {4, 2, 1, 5, "StandingMan", false},  // 11, 15
    {4, 1, 1, 5, "", false},             // 11
    {5, 1, 1, 5, "", false},             // 11
    {5, 3, 1, 5, "", false},             // 11
    {6, 2, 1, 5, "StandingMan", false},  // 11, 16
    {6, 1, 1, 5, "", false},             // 11
    {7, 2, 1, 3, "Car1", true},          // 7, 14, 18
    {7, 1, 0, 0, "", false},             // 8
    {8, 2, 1, 2, "PlaneBody", false},    // 9
    {8, 1, 0, 0, "", false},             // nothing
    {9, 1, 0, 0, "", false},             // prologue and epilogue only
};

TEST_F(ParkingTest, WhatRunsForEachLevelAndCount) {
    for (const Row& row : kRows) {
        SCOPED_TRACE("level " + std::to_string(row.level) + ", " + std::to_string(row.count) +
                     " left");
        StartAt(row.level, row.count);
        const std::string before = Controlled();
        Enter("TableZone", "Car1");
        EXPECT_TRUE(Kinematic("Car1"));
        EXPECT_FLOAT_EQ(Drag("Car1"), 10);
        EXPECT_FALSE(On<te::VehicleController>("Car1").enabled());
        const double took = RunParking("TableZone");
        EXPECT_NEAR(took - 4.0, row.waits, 0.03);
        EXPECT_EQ(row.count - Game().Objectives, row.completed);
        EXPECT_EQ(Controlled(), *row.controlled ? std::string(row.controlled) : before);
        EXPECT_EQ(Active("DriveRig"), row.driving);
        // A swap of cars also swaps the car the driving camera follows.
        if (std::string(row.controlled).starts_with("Car")) {
            EXPECT_EQ(Find("DriveCam").get_component<te::VehicleCamera>()->player_car.get(),
                      &Find(row.controlled));
        }
        // The epilogue: drag back to 0.05, the controller on, the first icon hidden.
        EXPECT_FLOAT_EQ(Drag("Car1"), 0.05f);
        EXPECT_TRUE(On<te::VehicleController>("Car1").enabled());
        EXPECT_FALSE(Active("CarIcon"));
        // Whatever ran, once the queued fades have played the screen is uncovered.
        for (int budget = 500; Fader().busy() && budget > 0; --budget)
            engine().step(kStep);
        EXPECT_FLOAT_EQ(Fader().opacity(), 0);
    }
}

TEST_F(ParkingTest, WithoutAProgressImageEverythingUpToTheFirstWaitHappensAtOnce) {
    Object("tableZone")["components"][1]["parkingImg"] = nullptr;
    StartAt(2, 3);
    engine().audio().set_paused(false);
    Enter("TableZone", "Car1");
    // Frozen, audio paused and unpaused again, the cover asked for, the car turned: all in
    // this one call.
    EXPECT_TRUE(Kinematic("Car1"));
    EXPECT_FALSE(engine().audio().paused());
    EXPECT_EQ(Fader().last_request(), te::ScreenFader::Request::cover);
    EXPECT_NEAR(Find("Car1").transform().euler_angles().y, 270, 1e-3);
    EXPECT_FALSE(Active("l2zone0Marker"));
    EXPECT_NEAR(RunParking("TableZone"), 7, 0.03);
}

TEST_F(ParkingTest, TheImageFillsOverFourSecondsOnceAndTheZoneFiresOnce) {
    StartAt(2, 3);
    auto& img = On<te::Image>("ParkingImg");
    EXPECT_TRUE(img.enabled());
    Enter("TableZone", "Car1");
    Steps(2);
    EXPECT_NEAR(img.fill(), 0.5f, 0.02f);
    Steps(2.1);
    EXPECT_FLOAT_EQ(img.fill(), 0);
    EXPECT_FALSE(img.enabled());
    EXPECT_FALSE(Zone("TableZone").once);

    // A second car after the zone has fired keeps its drag, physics and controller.
    On<te::VehicleController>("Car2").set_enabled(true);
    Enter("TableZone", "Car2");
    EXPECT_FALSE(Kinematic("Car2"));
    EXPECT_FLOAT_EQ(Drag("Car2"), 0);
    EXPECT_TRUE(On<te::VehicleController>("Car2").enabled());
}

TEST_F(ParkingTest, LevelTwoTurnsTheCarToEachHeadingAndHoldsItSevenSeconds) {
    struct Case {
        int count;
        float heading;
    };
    for (const Case c : {Case{3, 270}, Case{2, 0}, Case{1, 90}}) {
        SCOPED_TRACE(c.count);
        StartAt(2, c.count);
        On<te::VehicleController>("Car1").set_engine_sound_enabled(true);
        Enter("TableZone", "Car1");
        EXPECT_FALSE(On<te::VehicleController>("Car1").engine_sound_enabled());
        Steps(4.0 + 0.1);
        const float h = Find("Car1").transform().euler_angles().y;
        EXPECT_NEAR(std::fmod(h - c.heading + 540.0f, 360.0f) - 180.0f, 0, 1e-2);
        // Frozen for 2 + 3 + 2 s after the prologue, then released with its engine sound.
        Steps(6.8);
        EXPECT_TRUE(Kinematic("Car1"));
        EXPECT_FALSE(Active("DriveRig"));
        Steps(0.2);
        EXPECT_FALSE(Kinematic("Car1"));
        EXPECT_TRUE(On<te::VehicleController>("Car1").engine_sound_enabled());
        EXPECT_TRUE(Active("DriveRig"));
        EXPECT_FLOAT_EQ(Drag("Car1"), 0.05f);
    }
}

TEST_F(ParkingTest, LevelEightPutsThePlayerInTheAeroplane) {
    StartAt(8, 2);
    Enter("TableZone", "Car1");
    Steps(4.0 + 1.0 + 0.05);
    te::SceneObject& plane = Find("PlaneBody");
    EXPECT_TRUE(Active("Plane"));
    EXPECT_TRUE(Find("Plane").get_component<te::AudioSource>()->enabled());
    EXPECT_LT(glm::distance(plane.transform().position(), te::Vec3(156.93f, 163.5f, 5716.08f)),
              0.5f);
    EXPECT_NEAR(plane.transform().euler_angles().y, 180, 0.5);
    EXPECT_FALSE(plane.get_component<te::RigidBody>()->is_kinematic());
    auto& cam = On<te::Camera>("RigCam");
    EXPECT_FLOAT_EQ(cam.near_clip, 5);
    EXPECT_FLOAT_EQ(cam.far_clip, 2500);
    EXPECT_FALSE(On<FollowCamera>("RigCam").enabled());
    EXPECT_TRUE(On<PlaneCameraSmoothFollow>("RigCam").enabled());
    EXPECT_TRUE(On<te::Canvas>("PlaneCtrl").enabled());
    EXPECT_FALSE(On<te::Canvas>("MobileCtrl").enabled());
    EXPECT_FALSE(Active("DriveRig"));
    EXPECT_FALSE(Active("DriveCam"));
    EXPECT_EQ(Controlled(), "PlaneBody");
    EXPECT_EQ(Game().Objectives, 2);
    // The objective is completed 2 s after the prologue.
    Steps(0.95);
    EXPECT_EQ(Game().Objectives, 1);
}

TEST_F(ParkingTest, WalkersTaggedCarOneAreFrozenAndReleased) {
    StartAt(4, 2);
    // Start-up made the "Person" the walker and retagged it "Car1".
    te::SceneObject& walker = Find("Person");
    ASSERT_EQ(walker.tag(), "Car1");
    Frames(2);
    Enter("TableZone", "Person");
    auto* body = walker.get_component<te::RigidBody>();
    EXPECT_TRUE(body->is_kinematic());
    EXPECT_NEAR(RunParking("TableZone") - 4, 5, 0.03);
    EXPECT_FALSE(body->is_kinematic());
    EXPECT_FLOAT_EQ(body->drag(), 0.05f);
    EXPECT_EQ(Controlled(), "StandingMan");
}

}  // namespace
}  // namespace mission_test
