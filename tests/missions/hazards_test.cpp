// Hazard and guidance triggers: water and buildings with the revive placement, the plane's
// stopping zone and engine sound, the flight prompts, and a self-removing effect.
#include <gmock/gmock.h>

#include "flight/plane_camera_smooth_follow.h"
#include "flight/plane_controller.h"
#include "mission_test.h"
#include "platform/core/camera.h"

namespace mission_test {
namespace {

class HazardsTest : public MissionTest {
  public:
    HazardsTest() {
        Doc()["objects"].push_back(Json::parse(R"({"id": "water", "name": "Water",
            "position": [300, 150, 300], "components": [
            {"type": "BoxCollider", "size": [50, 10, 50], "is_trigger": true},
            {"type": "WaterScript", "blast": "blast", "camera": "rigCam"}]})"));
        Doc()["objects"].push_back(Json::parse(R"({"id": "tower", "name": "Tower",
            "tag": "Buildings", "position": [-300, 170, -300], "components": [
            {"type": "BoxCollider", "size": [10, 20, 10]}]})"));
        Doc()["objects"].push_back(Json::parse(R"({"id": "stop", "name": "StopZone",
            "position": [0, 165, -300], "components": [
            {"type": "BoxCollider", "size": [20, 10, 10], "is_trigger": true},
            {"type": "CollisionScript", "plane": "plane", "throttle": "throttle:Slider"}]})"));
    }
    PlaneCameraSmoothFollow& Chase() { return On<PlaneCameraSmoothFollow>("RigCam"); }
    int Blasts() {
        int n = 0;
        for (const auto& o : scene().objects())
            if (!o->is_destroyed() && o->name() == "Blast" && o->active_self()) ++n;
        return n;
    }
    te::Slider& Throttle() { return On<te::Slider>("Throttle"); }
    te::AudioSource& PlaneSound() { return *Find("Plane").get_component<te::AudioSource>(); }
};

TEST_F(HazardsTest, WaterLosesTheLevelAndTheRevivalPutsTheObjectBack) {
    struct Case {
        int level;
        const char* object;
        te::Vec3 back;
        bool chase_after;  // the chase camera is on again after the revival
    };
    const Case cases[] = {{7, "Car2", {1, 162, 1}, false},
                          {5, "PlaneBody", {143, 162, -108}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        Start(c.level);
        Chase().set_enabled(true);
        te::SceneObject& o = Find(c.object);
        o.transform().set_euler_angles({10, 30, 5});
        On<WaterScript>("Water").on_trigger_enter(Contact(c.object, "Water"));
        EXPECT_EQ(Game().GameStatus, "Loose");
        EXPECT_FALSE(Chase().enabled());
        ASSERT_EQ(Blasts(), 1);
        Steps(1.2);
        EXPECT_TRUE(Active("LevelFailed"));

        Revive();
        EXPECT_FALSE(Active("LevelFailed"));
        EXPECT_LT(glm::distance(o.transform().position(), c.back), 0.2f);
        const te::Vec3 e = o.transform().euler_angles();
        EXPECT_NEAR(
            glm::length(te::Vec3(std::fmod(e.x + 180, 360) - 180, std::fmod(e.y + 180, 360) - 180,
                                 std::fmod(e.z + 180, 360) - 180)),
            0, 0.5f);
        EXPECT_EQ(Chase().enabled(), c.chase_after);
    }
}

TEST_F(HazardsTest, OnlyThePlayersThingsDrownAndTheLastOneIsRevived) {
    Start(2);
    const te::Vec3 car_before = Find("Car2").transform().position();
    // Not a player's object: nothing happens.
    On<WaterScript>("Water").on_trigger_enter(Contact("Tower", "Water"));
    EXPECT_EQ(Game().GameStatus, "");
    EXPECT_FALSE(Game().action);
    On<WaterScript>("Water").on_trigger_enter(Contact("Car2", "Water"));
    On<WaterScript>("Water").on_trigger_enter(Contact("Car1", "Water"));
    Revive();
    EXPECT_LT(glm::distance(Find("Car1").transform().position(), te::Vec3(1, 162, 1)), 0.2f);
    EXPECT_LT(glm::distance(Find("Car2").transform().position(), car_before), 0.2f);
}

TEST_F(HazardsTest, ARevivalCountsWhatTheLiveFinishPointSays) {
    Start(2);
    ASSERT_EQ(Game().Objectives, 3);
    On<WaterScript>("Water").on_trigger_enter(Contact("Car1", "Water"));
    // A parking finishing inside the failure delay lowers the count, but the finish points
    // stay where they were.
    Game().TaskComplete();
    EXPECT_EQ(Game().Objectives, 2);
    EXPECT_TRUE(Active("l2zone0"));
    Steps(1.2);
    Revive();
    EXPECT_EQ(Game().Objectives, 3);
    EXPECT_EQ(Gc().ObjectivesLeft, 3);
    Game().TaskComplete();
    Game().TaskComplete();
    Steps(3);
    EXPECT_FALSE(Active("LevelComplete"));
    EXPECT_TRUE(Active("l2zone2"));
    Game().TaskComplete();
    Steps(3);
    EXPECT_TRUE(Active("LevelComplete"));
}

TEST_F(HazardsTest, ABuildingCrashLosesTheLevelAndKeepsTheStoredAction) {
    for (int level : {3, 5}) {
        SCOPED_TRACE(level);
        Start(level);
        Chase().set_enabled(true);
        int earlier = 0;
        Game().action = te::OwnedCallback<>(Gc(), [&earlier] { ++earlier; });
        auto& crash = On<CollisionAirPlaneBuilding>("PlaneBody");
        crash.on_collision_begin(Contact("Car1", "PlaneBody"));  // not a building
        EXPECT_EQ(Game().GameStatus, "");
        crash.on_collision_begin(Contact("Tower", "PlaneBody"));
        EXPECT_EQ(Game().GameStatus, "Loose");
        EXPECT_FALSE(Chase().enabled());
        EXPECT_EQ(Blasts(), 1);
        Steps(1.2);
        Revive();
        EXPECT_EQ(earlier, 1);  // the revival ran the action stored before the crash
    }
}

TEST_F(HazardsTest, ThePlaneCrashesIntoABuildingThroughPhysics) {
    Start(5);
    te::SceneObject& plane = Find("PlaneBody");
    plane.transform().set_position({-300, 170, -320});
    plane.get_component<te::RigidBody>()->set_velocity({0, 0, 20});
    Steps(1.0);
    EXPECT_EQ(Game().GameStatus, "Loose");
}

TEST_F(HazardsTest, TheStoppingZoneFreezesThePlaneAndCompletesOnceInLevelFive) {
    SetObjectives(5, 2);
    Start(5);
    Throttle().set_value(0.5f);
    Frames(1);
    EXPECT_TRUE(PlaneSound().is_playing());
    auto& zone = On<CollisionScript>("StopZone");
    const double t0 = engine().time().now();
    zone.on_trigger_enter(Contact("PlaneBody", "StopZone"));
    EXPECT_FLOAT_EQ(On<PlaneController>("PlaneBody").moveSpeed, 20);
    EXPECT_FLOAT_EQ(Throttle().value(), 0);
    EXPECT_FLOAT_EQ(Gc().forwardInput, 0);
    engine().step(kStep);
    EXPECT_FALSE(PlaneSound().is_playing());  // silent at once
    // Another part of the plane touching the zone meanwhile starts no second stop.
    zone.on_trigger_enter(Contact("PlaneBody", "StopZone"));
    auto* body = Find("PlaneBody").get_component<te::RigidBody>();
    RunTo(t0 + 2.0 + 0.01);
    EXPECT_EQ(Fader().last_request(), te::ScreenFader::Request::cover);
    RunTo(t0 + 2.95);
    EXPECT_FALSE(body->is_kinematic());
    RunTo(t0 + 3.05);
    EXPECT_TRUE(body->is_kinematic());
    RunTo(t0 + 3.95);
    EXPECT_EQ(Game().Objectives, 2);
    RunTo(t0 + 4.05);
    EXPECT_EQ(Game().Objectives, 1);
    RunFor(5);
    EXPECT_EQ(Game().Objectives, 1);
    // A new entry after the stop is a new event and completes the next one.
    zone.on_trigger_enter(Contact("PlaneBody", "StopZone"));
    RunFor(4.1);
    EXPECT_EQ(Game().Objectives, 0);
}

TEST_F(HazardsTest, TheStoppingZoneInAnotherLevelOnlySlowsAndSilences) {
    Start(3);
    Throttle().set_value(1);
    On<CollisionScript>("StopZone").on_trigger_enter(Contact("PlaneBody", "StopZone"));
    EXPECT_FLOAT_EQ(On<PlaneController>("PlaneBody").moveSpeed, 20);
    EXPECT_FLOAT_EQ(Throttle().value(), 0);
    RunFor(6);
    EXPECT_EQ(Game().Objectives, 3);
    EXPECT_FALSE(Find("PlaneBody").get_component<te::RigidBody>()->is_kinematic());
    EXPECT_EQ(Fader().last_request(), te::ScreenFader::Request::none);
}

TEST_F(HazardsTest, EngineSoundStartsOnceOnTheThrottleAndStopsAtZero) {
    Start(5);
    struct Step {
        float throttle;
        bool playing;
        int plays;  // times started so far
    };
    const Step steps[] = {{0, false, 0}, {0.5f, true, 1}, {0.8f, true, 1},
                          {1, true, 1},  {0, false, 1},   {0.01f, true, 2}};
    const int base = PlaneSound().play_count();
    for (const Step& s : steps) {
        Throttle().set_value(s.throttle);
        Frames(1);
        EXPECT_EQ(PlaneSound().is_playing(), s.playing) << s.throttle;
        EXPECT_EQ(PlaneSound().play_count() - base, s.plays) << s.throttle;
    }
}

TEST_F(HazardsTest, FlightPromptsPerLevel) {
    struct Case {
        int level;
        const char* lift_up;
        const char* speed_down;
    };
    const Case cases[] = {
        {5, "把你的飞机抬起来，这样你才能活下来.", "放慢你的速度，这样你就可以停车......"},
        {8, "放慢你的速度，这样你就可以停车......", "把你的飞机抬起来，这样你才能活下来"},
        {6, nullptr, nullptr}};
    Doc()["objects"].push_back(Json::parse(
        R"({"id": "lift", "name": "Lift", "components": [{"type": "BoxCollider", "is_trigger": true}, {"type": "LiftUp"}]})"));
    Doc()["objects"].push_back(Json::parse(
        R"({"id": "slow", "name": "Slow", "components": [{"type": "BoxCollider", "is_trigger": true}, {"type": "SpeedDown"}]})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Start(c.level);
        te::Text& text = TextOf("InstructionText");
        text.text = "before";
        On<LiftUp>("Lift").on_trigger_enter(Contact("Car1", "Lift"));  // not the plane
        EXPECT_EQ(text.text, "before");
        On<LiftUp>("Lift").on_trigger_enter(Contact("PlaneBody", "Lift"));
        EXPECT_EQ(text.text, c.lift_up ? c.lift_up : "before");
        On<SpeedDown>("Slow").on_trigger_enter(Contact("PlaneBody", "Slow"));
        EXPECT_EQ(text.text, c.speed_down ? c.speed_down : "before");
    }
}

TEST_F(HazardsTest, APausedPlaneNeitherNosesDownNorGathersFallingForce) {
    Start(5);
    te::SceneObject& plane = Find("PlaneBody");
    auto* body = plane.get_component<te::RigidBody>();
    plane.transform().set_position({0, 400, 0});  // far above the ground: falling
    Frames(3);
    const float pitch = plane.transform().euler_angles().x;
    Gc().PauseGame();
    Frames(40);
    EXPECT_FLOAT_EQ(plane.transform().euler_angles().x, pitch);
    const float vy = body->velocity().y;
    Gc().ResumeGame();
    engine().step(kStep);
    // One step's fall: gravity and the one push of this frame, nothing piled up.
    EXPECT_NEAR(body->velocity().y - vy, -(9.81f + 10.0f) * kStep, 0.05f);
}

TEST_F(HazardsTest, ADestoryRemovesItsObjectAfterOneSecond) {
    Doc()["objects"].push_back(
        Json::parse(R"({"id": "fx", "name": "Fx", "components": [{"type": "Destory"}]})"));
    Start(2);
    RunFor(0.9);
    EXPECT_NO_THROW(Find("Fx"));
    RunFor(0.2);
    EXPECT_THROW(Find("Fx"), std::runtime_error);
}

}  // namespace
}  // namespace mission_test
