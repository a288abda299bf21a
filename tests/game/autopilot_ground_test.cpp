// The autopilot on the ground, in the shipped gameplay scene: it finds its way to the zone or
// the car when a building stands in the straight line, as a player looking ahead would.
#include <gtest/gtest.h>

#include <string>

#include "game/autopilot.h"
#include "game/autopilot_steering.h"
#include "gameplay_fixture.h"
#include "platform/physics/physics.h"

namespace {

constexpr float kStep = 1.0f / 60;

class AutopilotGround : public GamePlayFixture {
  protected:
    void start(int level) {
        GamePlayFixture::start(level);
        engine_->run_frames(2, kStep);
    }
    // Puts an object somewhere else before the autopilot takes over (a test's set-up, not
    // the autopilot's doing).
    void place(const std::string& name, const te::Vec3& at, float heading) {
        te::SceneObject& o = named(name);
        o.transform().set_position(at);
        o.transform().set_euler_angles({0, heading, 0});
        if (auto* body = o.get_component<te::RigidBody>()) body->set_velocity({0, 0, 0});
    }
    // Frames the autopilot plays until the objectives-left count falls to `left`; -1 if it
    // has not within `budget` frames.
    int play_until(int left, int budget) {
        Autopilot pilot(*engine_, Autopilot::Config{});
        for (int f = 0; f < budget; ++f) {
            if (GameManager::Instance(engine()).Objectives <= left) return f;
            pilot.step();
            engine_->step(kStep);
        }
        return -1;
    }
};

// The look-ahead on its own: clear ground keeps the heading wanted; a building across the way
// turns it aside until the way is free; what it heads for is no obstacle.
TEST_F(AutopilotGround, LooksAheadAndTurnsAsideOnlyForWhatBlocksTheWay) {
    start(2);
    const autopilot::Outline car{1.2f, 2.4f, 0.3f};
    // South of the office block at (30, 30), heading north into it.
    const te::Vec3 at(30, 162.5f, 15);
    EXPECT_LT(autopilot::free_ahead(scene(), at, 0, 16, car, nullptr), 10);
    const float way = autopilot::clear_heading(scene(), at, 0, 16, car, nullptr);
    EXPECT_NE(way, 0);
    EXPECT_GE(autopilot::free_ahead(scene(), at, way, 16, car, nullptr), 16);
    // Open street: straight on.
    EXPECT_EQ(autopilot::clear_heading(scene(), {0, 162.5f, -200}, 0, 16, car, nullptr), 0);
    // The block itself as the goal does not stand in the way.
    te::SceneObject& office = named("cityBlock0");
    EXPECT_EQ(autopilot::clear_heading(scene(), at, 0, 16, car, &office), 0);
    // East of the harbour pool, facing it: the water blocks the way unless it is wanted.
    const te::Vec3 shore(-120, 162.5f, 0);
    EXPECT_NEAR(autopilot::free_ahead(scene(), shore, -90, 30, car, nullptr), 140 - 120 - 2.4 - 1.2,
                0.1);
    EXPECT_EQ(autopilot::free_ahead(scene(), shore, -90, 30, car, nullptr, true), 30);
    EXPECT_EQ(autopilot::free_ahead(scene(), shore, 90, 30, car, nullptr), 30);
}

// Level 2 with the car put behind the office block, the zone beyond it: the autopilot drives
// round the block and parks, also from up against its wall; level 1's boss walks round it to
// the car.
TEST_F(AutopilotGround, FindsItsWayRoundABuildingInTheStraightLine) {
    start(2);
    place("Car1", {30, 162.5f, 18}, 0);
    // The straight line from there to the first zone at (0, 70) crosses the block.
    te::RaycastHit hit;
    ASSERT_TRUE(te::linecast(scene(), {30, 162.8f, 18}, {0, 162.8f, 70}, -1, &hit));
    EXPECT_EQ(hit.object->name(), "cityBlock0");
    EXPECT_GE(play_until(2, 3000), 0);
    // Nose up against the block's wall, where the look-ahead's rays start inside it: the car
    // backs off and goes round.
    start(2);
    place("Car1", {30, 162.5f, 22.4f}, 0);
    EXPECT_GE(play_until(2, 3000), 0);

    start(1);
    engine_->run_for(0.5, kStep);
    scene().first_component<Velk_GameController>()->StoryOkBtn();
    engine_->run_for(0.5, kStep);
    // East of the block, the car due west beyond it: the block stands square across the way.
    place("Tycoon", {45, 162, 30}, -90);
    place("Car1", {15, 162.5f, 30}, 0);
    ASSERT_TRUE(te::linecast(scene(), {45, 163, 30}, {15, 163, 30}, -1, &hit));
    EXPECT_EQ(hit.object->name(), "cityBlock0");
    EXPECT_GE(play_until(1, 3000), 0);
}

}  // namespace
