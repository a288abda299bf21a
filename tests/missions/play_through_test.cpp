// Levels played through the physics with scripted touches on the on-screen controls: the
// cars are driven into their zones, the passenger walks to the collector and the car, the
// aeroplane flies into its stopping zone. Each ends on its completion panel.
#include <gmock/gmock.h>

#include "mission_test.h"

namespace mission_test {
namespace {

class PlayThroughTest : public MissionTest {
  public:
    te::Vec3 At(const std::string& name) { return Find(name).transform().position(); }
    // Lets the zone's sequence run to its end.
    void FinishParking(const std::string& zone) {
        for (int budget = 2000; budget > 0; --budget) {
            if (!Zone(zone).routine_running(Zone(zone).parking_routine())) return;
            engine().step(kStep);
        }
        FAIL() << zone << " never finished";
    }
    void WinPanel(const char* panel) {
        Steps(Gc().GameWinDelay + 0.5);
        EXPECT_TRUE(Active(panel));
        EXPECT_FLOAT_EQ(engine().time().scale(), 0);
    }
};

TEST_F(PlayThroughTest, LevelTwoThreeParkings) {
    SaveUnlocked(2);
    Start(2);
    EXPECT_EQ(Controlled(), "Car1");
    const struct {
        const char* zone;
        float heading;
    } parkings[] = {{"l2zone0", 270}, {"l2zone1", 0}, {"l2zone2", 90}};
    int left = 3;
    for (const auto& p : parkings) {
        SCOPED_TRACE(p.zone);
        ASSERT_TRUE(Active(p.zone));
        ASSERT_TRUE(DriveInto("Car1", At(p.zone), p.zone));
        FinishParking(p.zone);
        EXPECT_EQ(Game().Objectives, --left);
        const float h = Find("Car1").transform().euler_angles().y;
        EXPECT_NEAR(std::fmod(h - p.heading + 540.0f, 360.0f) - 180.0f, 0, 2);
        EXPECT_FALSE(Find("Car1").get_component<te::RigidBody>()->is_kinematic());
    }
    WinPanel("LevelComplete");
    EXPECT_EQ(UnlockedOnDisk(), 3);
    EXPECT_THAT(Sent(), ::testing::Contains(::testing::HasSubstr("OpenLevelCompletePanel")));
}

TEST_F(PlayThroughTest, LevelThreeCarToCarToWalkingToCollectorToCar) {
    SaveUnlocked(3);
    Start(3);
    ASSERT_TRUE(DriveInto("Car1", At("l3zone0"), "l3zone0"));
    FinishParking("l3zone0");
    EXPECT_EQ(Game().Objectives, 2);
    EXPECT_EQ(Controlled(), "Car2");
    EXPECT_TRUE(Find("Car1").get_component<te::RigidBody>()->is_kinematic());

    ASSERT_TRUE(DriveInto("Car2", At("l3zone1"), "l3zone1"));
    FinishParking("l3zone1");
    EXPECT_EQ(Game().Objectives, 2);
    EXPECT_TRUE(Active("MobileRig"));
    EXPECT_FALSE(Active("DriveRig"));
    EXPECT_LT(glm::distance(At("Car2"), te::Vec3(-30.04f, 162.44f, 2.1f)), 0.2f);

    // Walk the passenger to the collector, then to the parked car.
    te::SceneObject& person = Find("Person");
    ASSERT_TRUE(WalkTo("Person", At("Collector3"), [&] { return person.tag() == "Tycoon"; }));
    EXPECT_TRUE(Active("GolfKit"));
    Steps(4);
    ASSERT_TRUE(WalkTo("Person", At("Car2"), [&] { return !person.active_self(); }));
    EXPECT_TRUE(Active("Driver2"));
    Steps(1.2);
    EXPECT_EQ(Game().Objectives, 1);
    EXPECT_TRUE(Active("DriveRig"));
    EXPECT_FALSE(Find("Car2").get_component<te::RigidBody>()->is_kinematic());

    ASSERT_TRUE(DriveInto("Car2", At("l3zone2"), "l3zone2"));
    FinishParking("l3zone2");
    EXPECT_EQ(Game().Objectives, 0);
    WinPanel("LevelComplete");
    EXPECT_EQ(UnlockedOnDisk(), 4);
}

TEST_F(PlayThroughTest, LevelEightCarToAeroplane) {
    SaveUnlocked(8);
    Start(8);
    EXPECT_EQ(Controlled(), "Car1");
    ASSERT_TRUE(DriveInto("Car1", At("l8zone0"), "l8zone0"));
    FinishParking("l8zone0");
    EXPECT_EQ(Game().Objectives, 1);
    EXPECT_EQ(Controlled(), "PlaneBody");
    EXPECT_TRUE(Active("StopZone8"));

    // Open the throttle and fly straight into the stopping zone.
    On<te::Slider>("Throttle").set_value(0.3f);
    for (int budget = 1500; budget > 0 && On<te::Slider>("Throttle").value() > 0; --budget)
        engine().step(kStep);
    EXPECT_FLOAT_EQ(On<te::Slider>("Throttle").value(), 0);
    Steps(4.1);
    EXPECT_EQ(Game().Objectives, 0);
    EXPECT_TRUE(Find("PlaneBody").get_component<te::RigidBody>()->is_kinematic());
    // The last level shows the final panel and unlocks nothing further.
    WinPanel("FinalComplete");
    EXPECT_EQ(UnlockedOnDisk(), 8);
}

}  // namespace
}  // namespace mission_test
