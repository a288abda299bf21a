// The autopilot in the air, in the shipped gameplay scene: level 5 with its way made harder, as
// a player looking ahead would still fly it.
#include <gtest/gtest.h>

#include <string>

#include "game/autopilot.h"
#include "gameplay_fixture.h"
#include "platform/core/ui.h"
#include "platform/physics/physics.h"

namespace {

constexpr float kStep = 1.0f / 60;

class AutopilotFlight : public GamePlayFixture {
  protected:
    void SetUp() override {
        start(5);
        engine_->run_frames(2, kStep);
    }
    void move(const std::string& name, const te::Vec3& at) {
        named(name).transform().set_position(at);
    }
    // Plays until the level's one objective is done or the level is lost; false on a loss or
    // when `budget` frames were not enough.
    bool fly_to_the_zone(int budget = 4000) {
        Autopilot pilot(*engine_, Autopilot::Config{});
        for (int f = 0; f < budget; ++f) {
            if (GameManager::Instance(engine()).GameStatus == "Loose") return false;
            if (GameManager::Instance(engine()).Objectives <= 0) return true;
            pilot.step();
            engine_->step(kStep);
        }
        return false;
    }
    std::string instruction() { return named("instructionText").get_component<te::Text>()->text; }
};

// A tower on the glide path, well above the height the glide wants there: the autopilot keeps
// clear of it and still gets down into the zone beyond.
TEST_F(AutopilotFlight, ClimbsOverATowerOnTheGlidePath) {
    move("ridgeTower1", {143, 162, 1250});
    te::RaycastHit hit;
    ASSERT_TRUE(te::linecast(scene(), {143, 185, 1200}, {143, 185, 1300}, 1, &hit));
    EXPECT_EQ(hit.object->name(), "ridgeTower1");
    EXPECT_TRUE(fly_to_the_zone());
}

// The slow-down zone moved off the straight line to the strip: the autopilot flies through it
// on the way, so its prompt is the last one shown.
TEST_F(AutopilotFlight, FliesThroughAGuidanceZoneOffTheStraightLine) {
    move("speedDown5", {60, 162, 1350});
    EXPECT_TRUE(fly_to_the_zone());
    EXPECT_EQ(instruction(), "放慢你的速度，这样你就可以停车......");
}

}  // namespace
