/*
 * Runs coroutines and repeating calls on a component and checks when they advance. A routine runs
 * up to its first wait inside start_routine; from then on the test's frames drive it, so the tests
 * start something, step the engine, and look at locals the routine wrote through references. Waits
 * and repeats count game time, which stands still at time scale 0. A routine ends when it is
 * stopped or its owner is destroyed.
 */
#include <gtest/gtest.h>

#include "support/engine_test.h"

namespace te {
namespace {

class Owner : public Component {};

// Coroutine lambdas take what they use as parameters: captures would die with the
// temporary lambda object while the routine still runs.
class RoutineTest : public test::EngineTest {
  protected:
    // The reference is good only until a test destroys the object; those tests go on with the
    // scene and the engine alone.
    RoutineTest() : owner(scene().create_object("owner").add_component<Owner>()) {}
    Owner& owner;
};

TEST_F(RoutineTest, FirstPartRunsAtOnceThenWaitsGameTime) {
    std::vector<double> marks;
    owner.start_routine([](Engine& e, std::vector<double>& m) -> Routine {
        m.push_back(e.time().now());
        co_await wait(0.05);
        m.push_back(e.time().now());
        co_await wait(2.5);
        m.push_back(e.time().now());
    }(engine(), marks));
    ASSERT_EQ(marks.size(), 1u);  // before any frame
    run_for(3.0);
    ASSERT_EQ(marks.size(), 3u);
    // At 60 frames per second each wait ends on the first frame at or after its time.
    EXPECT_NEAR(marks[1] - marks[0], 0.05, 1.0 / 60 + 1e-6);
    // The small slack takes up rounding in the summed frame times.
    EXPECT_GE(marks[1] - marks[0] + 1e-6, 0.05);
    EXPECT_NEAR(marks[2] - marks[1], 2.5, 1.0 / 60 + 1e-6);
    EXPECT_GE(marks[2] - marks[1] + 1e-6, 2.5);
}

TEST_F(RoutineTest, ExactWaitsLandOnTheirFrame) {
    // 0.05 s waits at a frame time of 0.05: 40 of them end exactly at 2.00 s.
    double done_at = -1;
    owner.start_routine([](Engine& e, double& at) -> Routine {
        // If one wait ended a frame late, the 40 frames below would run out before the loop did
        // and done_at would stay -1.
        for (int i = 0; i < 40; ++i)
            co_await wait(0.05);
        at = e.time().now();
    }(engine(), done_at));
    frames(40, 0.05f);
    EXPECT_NEAR(done_at, 2.0, 1e-6);
}

// The seconds are copied into the coroutine, but the flag is a reference and must outlive it.
Routine set_after(double seconds, bool& flag) {
    co_await wait(seconds);
    flag = true;
}

TEST_F(RoutineTest, WaitsFreezeAtTimeScaleZero) {
    bool done = false;
    owner.start_routine(set_after(1.0, done));
    run_for(0.5);
    engine().time().set_scale(0);
    frames(600);
    EXPECT_FALSE(done);
    engine().time().set_scale(1);
    // 0.5 s before the freeze and 0.6 s after make 1.1 s, past the wait of 1.0; the 600 frozen
    // frames count for nothing.
    run_for(0.6);
    EXPECT_TRUE(done);
}

Routine count_frames(int& steps) {
    for (;;) {
        ++steps;
        co_await next_frame();
    }
}

TEST_F(RoutineTest, StopsExplicitlyOrWithItsOwner) {
    int steps = 0;
    RoutineId id = owner.start_routine(count_frames(steps));
    frames(3);
    // One step at the start and one for each of three frames.
    EXPECT_EQ(steps, 4);
    owner.stop_routine(id);
    EXPECT_FALSE(owner.routine_running(id));
    frames(3);
    EXPECT_EQ(steps, 4);

    steps = 0;
    owner.start_routine(count_frames(steps));
    scene().destroy(owner.object());
    frames(3);
    EXPECT_EQ(steps, 1);  // only the part that ran at once
}

TEST_F(RoutineTest, ARoutineMayDestroyItsOwnObject) {
    bool after = false;
    owner.start_routine([](Owner& o, bool& flag) -> Routine {
        co_await wait(0.1);
        o.scene().destroy(o.object());
        // The routine still reaches this wait after destroying its owner, but is never resumed
        // from it.
        co_await wait(0.1);
        flag = true;
    }(owner, after));
    run_for(1.0);
    EXPECT_FALSE(after);
    EXPECT_EQ(engine().scheduler().routine_count(), 0u);
}

TEST_F(RoutineTest, UntilChecksOncePerFrame) {
    bool flag = false;
    bool done = false;
    owner.start_routine([](bool& f, bool& d) -> Routine {
        co_await until([&f] { return f; });
        d = true;
    }(flag, done));
    frames(5);
    EXPECT_FALSE(done);
    flag = true;
    frames(1);
    EXPECT_TRUE(done);
}

TEST_F(RoutineTest, RepeatingCallsRunOnGameTimeUntilCancelled) {
    std::vector<double> at;
    owner.invoke_repeating([&] { at.push_back(engine().time().now()); }, 0.0, 1.0);
    run_for(3.05);
    ASSERT_EQ(at.size(), 4u);  // at once (first frame), then 1, 2 and 3 s later
    EXPECT_NEAR(at[1] - at[0], 1.0, 1.0 / 60 + 1e-6);
    EXPECT_NEAR(at[3] - at[0], 3.0, 1.0 / 60 + 1e-6);
    engine().time().set_scale(0);
    frames(300);
    EXPECT_EQ(at.size(), 4u);
    engine().time().set_scale(1);
    owner.cancel_invokes();
    run_for(2.0);
    EXPECT_EQ(at.size(), 4u);
}

TEST_F(RoutineTest, ACallMayCancelItself) {
    int n = 0;
    owner.invoke_repeating(
        [&] {
            // Cancels from inside the call being run. Calls come at 0 and 0.5 s; without the
            // cancel, 3 s would bring at least six.
            if (++n == 2) owner.cancel_invokes();
        },
        0.0, 0.5);
    run_for(3.0);
    EXPECT_EQ(n, 2);
}

}  // namespace
}  // namespace te
