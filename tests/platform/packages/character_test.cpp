// The walking character's mover: camera-relative walking, walls, slopes, and the zone and
// car events the missions rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    CharacterTest()
        : EngineTest(with_types(
              {te::register_core_types, te::register_physics_types, te::register_package_types})) {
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

// Standing still, the walker falls asleep where it stood (no sinking, no drifting) and still
// walks off at the first push of the stick.
TEST_F(CharacterTest, StandingStillItSleepsInPlaceAndWalksAtTheFirstPush) {
    auto* body = walker_->get_component<te::RigidBody>();
    ASSERT_NE(body, nullptr);
    Run(3);
    EXPECT_TRUE(body->is_sleeping());
    const te::Vec3 stood = At();
    Run(2);
    EXPECT_EQ(At(), stood);
    EXPECT_TRUE(mover_->grounded());
    Stick(0, 1);
    engine().step(kStep);
    EXPECT_FALSE(body->is_sleeping());
    EXPECT_NEAR(At().x - stood.x, mover_->walk_speed * kStep, 1e-3f);
    EXPECT_NEAR(At().y, stood.y, 1e-3f);
    // Stopped again, it is still awake a second later and asleep two seconds after that.
    Run(1);
    Stick(0, 0);
    Run(1);
    EXPECT_FALSE(body->is_sleeping());
    Run(2);
    EXPECT_TRUE(body->is_sleeping());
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

// A figure whose limbs swing: moved by hand frame by frame, as a script or the mover would.
class LimbSwingTest : public te::test::EngineTest {
  protected:
    LimbSwingTest()
        : EngineTest(with_types({te::register_core_types, te::register_package_types})) {
        figure_ = &scene().create_object("Figure");
        swing_ = &figure_->add_component<te::LimbSwing>();
        te::SceneObject** slots[] = {&left_arm_, &right_arm_, &left_leg_, &right_leg_};
        te::Ref<te::SceneObject>* refs[] = {&swing_->left_arm, &swing_->right_arm,
                                            &swing_->left_leg, &swing_->right_leg};
        for (int i = 0; i < 4; ++i) {
            *slots[i] = &scene().create_object("Limb" + std::to_string(i));
            (*slots[i])->set_parent(figure_, false);
            *refs[i] = *slots[i];
        }
        engine().step(kFrame);
    }
    // Walks along +z at `speed` for `seconds`; the largest leg angle seen.
    float Walk(float speed, double seconds) {
        float widest = 0;
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) {
            figure_->transform().set_position(figure_->transform().position() +
                                              te::Vec3(0, 0, speed * kFrame));
            engine().step(kFrame);
            widest = std::max(widest, std::fabs(Angle(left_leg_)));
        }
        return widest;
    }
    static float Angle(te::SceneObject* limb) {
        const float x = limb->transform().local_euler_angles().x;
        return x > 180 ? x - 360 : x;
    }
    static constexpr float kFrame = 1.0f / 60;
    te::SceneObject* figure_ = nullptr;
    te::LimbSwing* swing_ = nullptr;
    te::SceneObject *left_arm_ = nullptr, *right_arm_ = nullptr, *left_leg_ = nullptr,
                    *right_leg_ = nullptr;
};

TEST_F(LimbSwingTest, LegsSwingAgainstEachOtherAndTheArmsAgainstTheLegs) {
    EXPECT_NEAR(Walk(3.5f, 2), swing_->leg_swing, 1.0f);
    EXPECT_NEAR(swing_->speed(), 3.5f, 0.05f);
    EXPECT_GT(std::fabs(Angle(left_leg_)), 1.0f);
    EXPECT_NEAR(Angle(left_leg_), -Angle(right_leg_), 0.01f);
    EXPECT_NEAR(Angle(left_arm_) / swing_->arm_swing, -Angle(left_leg_) / swing_->leg_swing, 1e-3f);
    EXPECT_NEAR(Angle(right_arm_), -Angle(left_arm_), 0.01f);
}

TEST_F(LimbSwingTest, TheSwingGrowsWithSpeedAndSettlesWhenTheFigureStops) {
    struct Case {
        float speed;
        float widest;  // share of the full swing
    };
    for (const Case& c : {Case{0.5f, 0.2f}, Case{1.25f, 0.5f}, Case{2.5f, 1.0f}, Case{6, 1.0f}}) {
        SCOPED_TRACE(c.speed);
        EXPECT_NEAR(Walk(c.speed, 3) / swing_->leg_swing, c.widest, 0.03f);
    }
    Walk(0, 1.5);
    for (te::SceneObject* limb : {left_arm_, right_arm_, left_leg_, right_leg_})
        EXPECT_LT(std::fabs(Angle(limb)), 0.5f);
}

// A figure standing still is posed at the same angles frame after frame; a limb turned by
// other code meanwhile is posed back at the next frame, and walking on swings them again.
TEST_F(LimbSwingTest, AStandingFiguresLimbsTurnedByOtherCodeArePosedBack) {
    Walk(2.5f, 1);
    Walk(0, 15);  // long enough for the swing to have died away to the same value each frame
    const float rest = Angle(left_leg_);
    engine().step(kFrame);
    ASSERT_EQ(Angle(left_leg_), rest);
    left_leg_->transform().set_local_euler_angles({25, 0, 0});
    right_arm_->transform().set_local_euler_angles({0, 40, 0});
    engine().step(kFrame);
    EXPECT_EQ(Angle(left_leg_), rest);
    EXPECT_NEAR(Angle(right_arm_), -Angle(left_arm_), 1e-6f);
    EXPECT_EQ(right_arm_->transform().local_euler_angles().y, 0.0f);
    swing_->leg_swing = 10;
    EXPECT_NEAR(Walk(2.5f, 2), 10, 0.5f);
}

TEST_F(LimbSwingTest, AJumpToANewPlaceIsNoStrideAndAPauseHoldsThePose) {
    Walk(0, 0.5);
    figure_->transform().set_position({500, 0, 500});  // a revive placement, a hand-over
    engine().step(kFrame);
    EXPECT_EQ(swing_->speed(), 0.0f);
    EXPECT_EQ(Angle(left_leg_), 0.0f);

    Walk(2.5f, 1.1);
    const float held = Angle(left_leg_);
    const float phase = swing_->phase();
    engine().time().set_scale(0);
    Walk(2.5f, 0.5);  // moved while paused (e.g. placed by a panel's command)
    EXPECT_EQ(Angle(left_leg_), held);
    EXPECT_EQ(swing_->phase(), phase);
}

}  // namespace
