// The walking character's mover: camera-relative walking, walls, slopes, and the zone and
// car events the missions rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/packages/character.h"
#include "platform/packages/package_types.h"
#include "platform/physics/physics.h"
#include "support/engine_test.h"

namespace {

constexpr float kStep = 0.02f;

// Records the events its object receives.
class Recorder : public te::Component {
  public:
    std::vector<std::string> events;
    void on_trigger_enter(const te::ContactEvent& e) override {
        events.push_back("enter " + e.other_object->name());
    }
    void on_collision_begin(const te::ContactEvent& e) override {
        events.push_back("bump " + e.other_object->name());
    }
};

class CharacterTest : public te::test::EngineTest {
  protected:
    CharacterTest() {
        te::register_physics_types(te::Registry::global());
        te::register_package_types(te::Registry::global());
        auto& ground = scene().create_object("Ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<te::BoxCollider>().set_size({200, 1, 200});
        auto& cam = scene().create_object("Cam");
        cam.set_tag("MainCamera");
        cam.add_component<te::Camera>();
        cam.transform().set_euler_angles({20, 90, 0});  // looking along +x
        walker_ = &scene().create_object("Walker");
        walker_->transform().set_position({0, 0.05f, 0});
        mover_ = &walker_->add_component<te::CharacterMover>();
        Run(0.5);
    }
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i)
            engine().step(kStep);
    }
    void Stick(float x, float y) {
        engine().input().set_axis("Horizontal", x);
        engine().input().set_axis("Vertical", y);
    }
    te::Vec3 At() { return walker_->transform().position(); }

    te::SceneObject* walker_ = nullptr;
    te::CharacterMover* mover_ = nullptr;
};

TEST_F(CharacterTest, WalksWhereTheCameraLooksAndTurnsThatWay) {
    EXPECT_TRUE(mover_->grounded());
    const te::Vec3 start = At();
    Stick(0, 1);
    Run(2);
    const te::Vec3 d = At() - start;
    EXPECT_NEAR(d.x, 2 * mover_->walk_speed, 0.5f);
    EXPECT_NEAR(d.z, 0, 0.05f);
    EXPECT_NEAR(At().y, start.y, 0.05f);  // on the ground, not bouncing
    EXPECT_NEAR(walker_->transform().euler_angles().y, 90, 1);
    // Stick to the right: the camera's right is -z here.
    Stick(1, 0);
    const te::Vec3 before = At();
    Run(1);
    EXPECT_LT(At().z - before.z, -2.5f);
    // Let go: it stops at once, and a disabled mover ignores the stick.
    Stick(0, 0);
    Run(0.1);
    const te::Vec3 stopped = At();
    Run(1);
    EXPECT_LT(glm::distance(At(), stopped), 0.02f);
    mover_->set_enabled(false);
    Stick(0, 1);
    Run(1);
    EXPECT_LT(glm::distance(At(), stopped), 0.02f);
}

TEST_F(CharacterTest, IsStoppedByWallsAndWalksUpASlope) {
    auto& wall = scene().create_object("Wall");
    wall.transform().set_position({3, 1, 0});
    wall.add_component<te::BoxCollider>().set_size({0.5f, 2, 10});
    Stick(0, 1);
    Run(3);
    EXPECT_LT(At().x, 3 - 0.25f - mover_->radius + 0.05f);
    EXPECT_GT(At().x, 2.0f);

    // A 15-degree ramp rising from the ground at z = -8 towards -z.
    auto& ramp = scene().create_object("Ramp");
    ramp.transform().set_euler_angles({15, 0, 0});
    ramp.transform().set_position({0, 0, -8});
    ramp.add_component<te::BoxCollider>().set_size({6, 0.2f, 12});
    walker_->transform().set_position({0, 0.05f, 0});
    Stick(1, 0);  // the camera's right: -z
    Run(4.5);
    EXPECT_LT(At().z, -11.0f);
    EXPECT_GT(At().y, 0.6f);
}

TEST_F(CharacterTest, EntersZonesAndBumpsIntoCars) {
    auto& zone = scene().create_object("Zone");
    zone.transform().set_position({4, 1, 0});
    auto& box = zone.add_component<te::BoxCollider>();
    box.set_size({2, 2, 2});
    box.set_trigger(true);
    auto& zone_log = zone.add_component<Recorder>();
    auto& car = scene().create_object("Car");
    car.transform().set_position({9, 0.8f, 0});
    car.add_component<te::RigidBody>().set_kinematic(true);  // parked, frozen
    car.add_component<te::BoxCollider>().set_size({2, 1.4f, 4});
    auto& car_log = car.add_component<Recorder>();
    Stick(0, 1);
    Run(4);
    EXPECT_EQ(zone_log.events, std::vector<std::string>{"enter Walker"});
    EXPECT_EQ(car_log.events, std::vector<std::string>{"bump Walker"});
}

}  // namespace
