// Pick-up and hand-over: the collector per level, the car hand-overs with and without an
// objective, and the second walker's take-over.
#include <gmock/gmock.h>

#include "flight/follow_camera.h"
#include "level/levels_script.h"
#include "mission_test.h"
#include "platform/packages/character.h"
#include "platform/packages/minimap.h"

namespace mission_test {
namespace {

using Request = te::ScreenFader::Request;

class HandOverTest : public MissionTest {
  public:
    HandOverTest() {
        Doc()["objects"].push_back(Json::parse(R"({"id": "collector", "name": "Collector",
            "position": [100, 163, 100], "components": [
            {"type": "BoxCollider", "size": [2, 2, 2], "is_trigger": true},
            {"type": "StandingBoy", "bCase": "bCase", "golf_Kit": "golfKit"}]})"));
    }
    void StartAt(int level, int count) {
        SetObjectives(level, std::max(count, 1));
        Start(level);
        Game().Objectives = count;
        // The finish point's activation hid the walkers; show them as the sequences do.
        On<Levels_Script>("LevelScripts").ActivateLevelPerson();
    }
    // Seconds from now until the fader's newest request is an uncover (or `limit`).
    double UntilUncover(double limit = 8) {
        const double t0 = engine().time().now();
        while (Fader().last_request() != Request::uncover && engine().time().now() - t0 < limit)
            engine().step(kStep);
        return engine().time().now() - t0;
    }
    CarControlsActivation& Car() { return On<CarControlsActivation>("Car2"); }
};

TEST_F(HandOverTest, TheCollectorPerLevelAndCount) {
    struct Case {
        int level;
        int count;
        const char* luggage;  // shown; nullptr when no case covers it
        bool minimap;         // the minimap turned to the new "Tycoon"
    };
    const Case cases[] = {{1, 3, "BCase", true},  {1, 1, "BCase", true},  {3, 2, "GolfKit", false},
                          {3, 1, nullptr, false}, {7, 1, "BCase", false}, {7, 2, nullptr, false},
                          {2, 1, nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", " + std::to_string(c.count));
        StartAt(c.level, c.count);
        te::SceneObject& person = Find("Person");
        ASSERT_TRUE(person.active_in_hierarchy());
        TextOf("InstructionText").text = "before";
        // In level 1 the VIP has already got into the car by the time the "Person" walks in.
        Find("Tycoon").set_active(false);
        auto& collector = On<StandingBoy>("Collector");
        collector.on_trigger_enter(Contact("Person", "Collector"));
        EXPECT_EQ(Fader().last_request(), Request::cover);
        if (c.minimap) {
            // The controller points the map back at the controlled object every frame, so
            // look inside the frame in which the routine made its steps.
            Steps(1.0 - kStep);
            auto* map = scene().first_component<te::Minimap>();
            engine().step(kStep);
            EXPECT_EQ(map->target.get(), &person);
        }
        // Without a case, the screen is uncovered after the first wait rather than never.
        EXPECT_NEAR(UntilUncover() + (c.minimap ? 1.0 : 0.0), c.luggage ? 4.0 : 1.0, 0.03);
        EXPECT_EQ(person.tag(), c.luggage ? "Tycoon" : "Person");
        EXPECT_EQ(TextOf("InstructionText").text, c.luggage ? "现在去坐在车里........" : "before");
        EXPECT_EQ(Active("BCase"), c.luggage && std::string(c.luggage) == "BCase");
        EXPECT_EQ(Active("GolfKit"), c.luggage && std::string(c.luggage) == "GolfKit");
        EXPECT_EQ(Active("StandingMan"), !c.luggage);
        if (c.luggage) {
            EXPECT_NEAR(person.transform().euler_angles().y, 90, 1e-3);
            // Retagged, the character no longer fires the collector.
            collector.on_trigger_enter(Contact("Person", "Collector"));
            EXPECT_EQ(Fader().last_request(), Request::uncover);
        }
        Steps(1.5);
        EXPECT_FLOAT_EQ(Fader().opacity(), 0);
    }
}

TEST_F(HandOverTest, TheTycoonGetsIntoTheCarOnlyInItsLevelsAndCounts) {
    struct Case {
        int level;
        int count;
        const char* bumper;
        bool hands_over;
        const char* driver;  // shown
    };
    const Case cases[] = {{1, 2, "Tycoon", true, "Driver1"}, {1, 1, "Tycoon", true, "Driver1"},
                          {1, 3, "Tycoon", false, nullptr},  {3, 2, "Person", true, "Driver2"},
                          {3, 1, "Person", false, nullptr},  {7, 1, "Person", true, "Driver1"},
                          {7, 2, "Person", false, nullptr},  {2, 1, "Person", false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", " + std::to_string(c.count));
        StartAt(c.level, c.count);
        Car().isObjective = false;
        te::SceneObject& bumper = Find(c.bumper);
        bumper.set_tag("Tycoon");
        bumper.set_active(true);
        Find("DriveRig").set_active(false);
        Find("Driver1").set_active(false);
        Find("Driver2").set_active(false);
        Find("Car2").get_component<te::RigidBody>()->set_kinematic(true);
        Car().on_collision_begin(Contact(c.bumper, "Car2"));
        if (!c.hands_over) {
            EXPECT_EQ(Fader().last_request(), Request::none);
            Steps(2.5);
            EXPECT_TRUE(bumper.active_self());
            continue;
        }
        EXPECT_EQ(Fader().last_request(), Request::cover);
        if (c.level == 1) {
            EXPECT_EQ(Controlled(), "Car1");
        }
        Steps(1.0 + kStep);
        EXPECT_FALSE(Active("MobileRig"));
        EXPECT_FALSE(On<te::Canvas>("MobileCtrl").enabled());
        EXPECT_TRUE(Active(c.driver));
        EXPECT_TRUE(Active("DriveRig"));
        EXPECT_TRUE(Active("DriveCam"));
        EXPECT_FALSE(bumper.active_self());
        EXPECT_TRUE(Find("Car2").get_component<te::RigidBody>()->is_kinematic());
        Steps(1.0);
        EXPECT_EQ(Fader().last_request(), Request::uncover);
        EXPECT_FALSE(Find("Car2").get_component<te::RigidBody>()->is_kinematic());
        EXPECT_EQ(Game().Objectives, c.count);  // no objective without isObjective
    }
}

TEST_F(HandOverTest, AnObjectiveHandOverCompletesTwoSecondsAfterTheBump) {
    StartAt(1, 2);
    Car().isObjective = true;
    On<te::VehicleController>("Car2").set_engine_sound_enabled(false);
    Car().on_collision_begin(Contact("Tycoon", "Car2"));
    Steps(2.0 - kStep);
    EXPECT_EQ(Game().Objectives, 2);
    Steps(2 * kStep);
    EXPECT_EQ(Game().Objectives, 1);
    EXPECT_TRUE(On<te::VehicleController>("Car2").engine_sound_enabled());
}

TEST_F(HandOverTest, LevelSixHandsTheWalkToTheStandingManAndCountsOnce) {
    // Two left: the count drops only when the routine ends.
    StartAt(6, 2);
    Car().isObjective = true;
    Find("Person").set_tag("Person");
    Car().on_collision_begin(Contact("Person", "Car2"));
    EXPECT_EQ(Game().Objectives, 2);
    Steps(1.0 + kStep);
    EXPECT_FALSE(Active("Person"));
    EXPECT_TRUE(Active("Driver2"));
    EXPECT_EQ(Controlled(), "StandingMan");
    EXPECT_EQ(On<FollowCamera>("RigCam").target.get(), &Find("StandingMan"));
    Steps(1.0);
    EXPECT_EQ(Game().Objectives, 1);

    // One left: completed at once, and again 2 s later to -1, with one outcome only.
    StartAt(6, 1);
    Car().isObjective = true;
    Find("Person").set_tag("Person");
    Find("Person").set_active(true);
    Car().on_collision_begin(Contact("Person", "Car2"));
    EXPECT_EQ(Game().Objectives, 0);
    Steps(2.0 + kStep);
    EXPECT_EQ(Game().Objectives, -1);
    Steps(3);
    EXPECT_TRUE(Active("LevelComplete"));
    EXPECT_THAT(OneShots(), ::testing::ElementsAre("level_complete"));
}

TEST_F(HandOverTest, TheSecondWalkerTakesOverInOneFrame) {
    struct Case {
        int level;
        int count;
        const char* walker;  // taken over; nullptr for none
    };
    const Case cases[] = {
        {4, 1, "Person"}, {6, 1, "StandingMan"}, {4, 2, nullptr}, {2, 1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", " + std::to_string(c.count));
        StartAt(c.level, c.count);
        Find("Person").set_tag("Person");
        Find("StandingMan").set_tag("StandingMan");
        Gc().Players[0] = &Find("Car2");
        Frames(1);
        if (!c.walker) {
            EXPECT_EQ(Find("Person").tag(), "Person");
            EXPECT_EQ(Find("StandingMan").tag(), "StandingMan");
            continue;
        }
        EXPECT_EQ(Controlled(), c.walker);
        EXPECT_EQ(Find(c.walker).tag(), "Car1");
        EXPECT_EQ(On<FollowCamera>("RigCam").target.get(), &Find(c.walker));
        // The followed walker alone listens to the stick.
        for (const char* name : {"Person", "StandingMan", "Tycoon"})
            EXPECT_EQ(On<te::CharacterMover>(name).enabled(), std::string(name) == c.walker)
                << name;
    }
}

}  // namespace
}  // namespace mission_test
