#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace te {
namespace {

using test::Body;

// A crate resting on a support until Bullet puts it to sleep.
class SleepTest : public test::PhysicsTest {
  protected:
    void settle(SceneObject& o) {
        for (int i = 0; i < 400 && !body_of(o).is_sleeping(); ++i)
            steps(1);
        ASSERT_TRUE(body_of(o).is_sleeping());
    }
    SceneObject& crate_on(Body support) {
        box("ground", {0, -0.5f, 0}, {40, 1, 40});
        box("support", {0, 0.5f, 0}, {2, 1, 2}, support);
        return box("crate", {0, 1.5f, 0}, {1, 1, 1}, Body::dynamic);
    }
};

TEST_F(SleepTest, SettledBodySleepsAndStaysExactlyWhereItIs) {
    SceneObject& crate = crate_on(Body::none);
    settle(crate);
    const Vec3 at = crate.transform().position();
    const Quat turn = crate.transform().rotation();
    EXPECT_NEAR(at.y, 1.5f, 0.05f);
    steps(250);  // five seconds parked
    EXPECT_TRUE(body_of(crate).is_sleeping());
    EXPECT_EQ(crate.transform().position(), at);
    EXPECT_EQ(crate.transform().rotation(), turn);
    EXPECT_EQ(body_of(crate).velocity(), Vec3(0));
}

enum class Cause {
    falling_ball,
    force,
    impulse,
    velocity,
    spin,
    kinematic_and_back,
    moved_by_code,
    support_destroyed,
    support_deactivated,
    support_collider_disabled,
    support_moved_away,
    support_shrunk,
    support_made_a_body,
    own_gravity_off,
    world_gravity_changed,
};

struct WakeCase {
    const char* name;
    Cause cause;
    Body support;
    float min_move;  // how far the crate must have gone a second later
};

const WakeCase kWakeCases[] = {
    {"FallingBall", Cause::falling_ball, Body::none, 0.0f},
    {"Force", Cause::force, Body::none, 0.0f},
    {"Impulse", Cause::impulse, Body::none, 0.3f},
    {"VelocityWritten", Cause::velocity, Body::none, 0.3f},
    {"SpinWritten", Cause::spin, Body::none, 0.0f},
    {"MadeKinematicAndReleased", Cause::kinematic_and_back, Body::none, 0.0f},
    {"MovedByCode", Cause::moved_by_code, Body::none, 1.0f},
    {"SupportDestroyed", Cause::support_destroyed, Body::none, 0.5f},
    {"SupportDeactivated", Cause::support_deactivated, Body::none, 0.5f},
    {"SupportColliderDisabled", Cause::support_collider_disabled, Body::none, 0.5f},
    {"SupportMovedAway", Cause::support_moved_away, Body::none, 0.5f},
    {"SupportShrunk", Cause::support_shrunk, Body::none, 0.3f},
    {"SupportMadeABody", Cause::support_made_a_body, Body::none, 0.0f},
    {"OwnGravityOff", Cause::own_gravity_off, Body::none, 0.5f},
    {"WorldGravityChanged", Cause::world_gravity_changed, Body::none, 0.5f},
};

class WakeTest : public SleepTest, public ::testing::WithParamInterface<WakeCase> {
  protected:
    void disturb(Cause cause) {
        RigidBody& crate = body_of(find("crate"));
        SceneObject& support = find("support");
        switch (cause) {
            case Cause::falling_ball: {
                SceneObject& ball = object("ball", {0.3f, 4, 0}, Body::dynamic);
                ball.add_component<SphereCollider>().set_radius(0.3f);
                body_of(ball).set_mass(20);
                break;
            }
            case Cause::force:
                crate.add_force({0, 400, 0});
                break;
            case Cause::impulse:
                crate.add_force({3, 0, 0}, ForceMode::impulse);
                break;
            case Cause::velocity:
                crate.set_velocity({2, 0, 0});
                break;
            case Cause::spin:
                crate.set_angular_velocity({0, 360, 0});
                break;
            case Cause::kinematic_and_back:
                crate.set_kinematic(true);
                steps(1);
                crate.set_kinematic(false);
                break;
            case Cause::moved_by_code:
                find("crate").transform().set_position({5, 3, 0});
                break;
            case Cause::support_destroyed:
                scene().destroy(support);
                break;
            case Cause::support_deactivated:
                support.set_active(false);
                break;
            case Cause::support_collider_disabled:
                support.get_component<BoxCollider>()->set_enabled(false);
                break;
            case Cause::support_moved_away:
                support.transform().set_position({10, 0.5f, 0});
                break;
            case Cause::support_shrunk:
                support.get_component<BoxCollider>()->set_size({2, 0.2f, 2});
                break;
            case Cause::support_made_a_body:
                support.add_component<RigidBody>().set_mass(5);
                break;
            case Cause::own_gravity_off:
                crate.set_use_gravity(false);
                crate.add_force({0, 1, 0}, ForceMode::velocity_change);
                break;
            case Cause::world_gravity_changed:
                world().set_gravity({0, 9.81f, 0});
                break;
        }
    }
};

// Every way a sleeping crate is disturbed wakes it; where the disturbance moves it, it moves.
TEST_P(WakeTest, DisturbedSleepingBodyWakes) {
    const WakeCase& c = GetParam();
    SceneObject& crate = crate_on(c.support);
    settle(crate);
    const Vec3 before = crate.transform().position();
    disturb(c.cause);
    bool woke = false;
    for (int i = 0; i < 50; ++i) {
        steps(1);
        woke = woke || !body_of(crate).is_sleeping();
    }
    EXPECT_TRUE(woke);
    EXPECT_GE(glm::length(crate.transform().position() - before), c.min_move);
}

INSTANTIATE_TEST_SUITE_P(Causes, WakeTest, ::testing::ValuesIn(kWakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes the velocity a rule gives from the present one before every step, as a walker's mover
// does.
class Holder : public Component {
  public:
    std::function<Vec3(const Vec3&)> rule;
    void on_physics_step() override {
        RigidBody* b = object().get_component<RigidBody>();
        if (b && rule) b->set_velocity(rule(b->velocity()));
    }
};

struct HoldCase {
    const char* name;
    std::function<Vec3(const Vec3&)> rule;
    bool sleeps;
};

// Code that holds a body at rest every step does not keep it awake; code that keeps it moving
// does. Asleep, it is held exactly where it stood.
TEST_F(SleepTest, ABodyHeldAtRestByCodeFallsAsleep) {
    const HoldCase cases[] = {
        {"standing: no sideways motion, falling kept",
         [](const Vec3& v) { return Vec3(0, std::min(v.y, 0.0f), 0); }, true},
        {"the same velocity written back", [](const Vec3& v) { return v; }, true},
        {"a creep below the sleep speed", [](const Vec3& v) { return Vec3(0.05f, v.y, 0); }, true},
        {"walking", [](const Vec3& v) { return Vec3(1, v.y, 0); }, false},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        scene().unload_all_but_kept();
        steps(1);
        SceneObject& crate = crate_on(Body::none);
        crate.add_component<Holder>().rule = c.rule;
        steps(200);  // four seconds: two to settle, two slow
        ASSERT_EQ(body_of(crate).is_sleeping(), c.sleeps);
        if (!c.sleeps) continue;
        const Vec3 at = crate.transform().position();
        steps(100);
        EXPECT_TRUE(body_of(crate).is_sleeping());
        EXPECT_EQ(crate.transform().position(), at);
        // The first push that is more than a creep wakes it and moves it in the same step.
        crate.get_component<Holder>()->rule = [](const Vec3& v) { return Vec3(2, v.y, 0); };
        steps(1);
        EXPECT_FALSE(body_of(crate).is_sleeping());
        EXPECT_NEAR(crate.transform().position().x - at.x, 2 * kStep, 1e-3f);
    }
}

TEST_F(SleepTest, TriggerAndCollisionReportASleepingBodyPushedIntoAZone) {
    box("ground", {0, -0.5f, 0}, {40, 1, 40});
    SceneObject& zone = box("zone", {4, 1, 0}, {2, 2, 2}, Body::none, true);
    listen(zone);
    SceneObject& crate = box("crate", {0, 0.5f, 0}, {1, 1, 1}, Body::dynamic);
    listen(crate);
    settle(crate);
    heard_.clear();  // its landing
    SceneObject& pusher = box("pusher", {-3, 0.5f, 0}, {1, 1, 1}, Body::dynamic);
    body_of(pusher).set_freeze_rotation(true);
    body_of(pusher).set_mass(50);
    for (int i = 0; i < 150 && count("trigger", "zone") == 0; ++i) {
        body_of(pusher).set_velocity({4, 0, 0});
        steps(1);
    }
    EXPECT_EQ(count("collision", "crate"), 1u);
    EXPECT_EQ(count("trigger", "zone"), 1u);
    EXPECT_EQ(count("trigger", "crate"), 1u);

    // Left to sleep inside the zone and woken there, it does not enter again.
    scene().destroy(pusher);
    settle(crate);
    body_of(crate).set_velocity({0, 0, 0.1f});
    steps(20);
    EXPECT_EQ(count("trigger", "zone"), 1u);
}

// While every body sleeps, a step is cut short; all it leaves must be what Bullet's whole
// step leaves. One play, once with whole steps only and once with the short ones: a crate
// settles beside a kinematic platform that code holds still, which then pushes it and draws back;
// a second crate sleeps while a kinematic sensor passes over it, is given a creep, then a push.
TEST_F(SleepTest, StepsCutShortAtRestLeaveWhatWholeStepsLeave) {
    struct Run {
        std::vector<float> trace;
        std::vector<test::Heard> heard;
        std::uint64_t resting = 0;
        std::uint64_t resting_before_creep = 0;  // of the 20 steps before the creep
    };
    auto play = [&](bool whole_steps) {
        restart(with_types({register_core_types, register_physics_types}));
        heard_.clear();
        world().set_full_steps(whole_steps);
        box("ground", {0, -0.5f, 0}, {40, 1, 40});
        SceneObject& crate = box("crate", {0, 0.5f, 0}, {1, 1, 1}, Body::dynamic);
        SceneObject& other = box("other", {8, 0.5f, 6}, {1, 1, 1}, Body::dynamic);
        SceneObject& platform = box("platform", {-6, 0.6f, 0}, {2, 1, 2}, Body::kinematic);
        SceneObject& sensor = object("sensor", {8, 3, -6}, Body::kinematic);
        add_box(sensor, {2, 2, 2}, true);
        for (SceneObject* o : {&crate, &other, &sensor})
            listen(*o);
        Run run;
        for (int i = 0; i < 700; ++i) {
            if (i >= 250 && i < 330)  // into the crate, pushing it, and back out
                platform.transform().set_position(
                    {-6 + 0.1f * static_cast<float>(i - 249), 0.6f, 0});
            else if (i >= 330 && i < 410)
                platform.transform().set_position(
                    {2 - 0.1f * static_cast<float>(i - 329), 0.6f, 0});
            else
                platform.transform().set_position(platform.transform().position());
            if (i >= 330 && i < 450)  // over the other crate and away
                sensor.transform().set_position({8, 1, -6 + 0.2f * static_cast<float>(i - 329)});
            if (i == 540) run.resting_before_creep = world().resting_steps();
            if (i == 560)
                run.resting_before_creep = world().resting_steps() - run.resting_before_creep;
            if (i == 560) body_of(other).set_velocity({0.05f, 0, 0});
            if (i == 640) body_of(other).add_force({0, 0, 300});
            steps(1);
            for (SceneObject* o : {&crate, &other}) {
                const RigidBody& b = body_of(*o);
                const Vec3 p = o->transform().position(), v = b.velocity(),
                           w = b.angular_velocity();
                const Quat q = o->transform().rotation();
                run.trace.insert(run.trace.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z, v.x, v.y, v.z,
                                                   w.x, w.y, w.z, b.is_sleeping() ? 1.0f : 0.0f});
            }
        }
        run.heard = heard_;
        run.resting = world().resting_steps();
        return run;
    };
    const Run whole = play(true);
    const Run cut = play(false);
    EXPECT_EQ(whole.resting, 0u);
    EXPECT_GT(cut.resting, 100u);
    EXPECT_EQ(cut.resting_before_creep, 20u);  // the creep is given in a world at rest
    EXPECT_EQ(cut.heard, whole.heard);
    ASSERT_EQ(cut.trace.size(), whole.trace.size());
    for (size_t i = 0; i < whole.trace.size(); ++i)
        ASSERT_EQ(cut.trace[i], whole.trace[i]) << "step " << i / 28 << ", value " << i % 28;
    // The play did what it says: both crates were pushed, and the sensor was entered.
    EXPECT_EQ(std::count_if(whole.heard.begin(), whole.heard.end(),
                            [](const test::Heard& h) {
                                return h.kind == "trigger" && h.listener == "sensor" &&
                                       h.other == "other";
                            }),
              1);
    const size_t last = whole.trace.size() - 28;
    EXPECT_GT(whole.trace[last], 1.0f);           // the crate, pushed along x
    EXPECT_GT(whole.trace[last + 14 + 2], 6.1f);  // the other crate, pushed along z
}

}  // namespace
}  // namespace te
