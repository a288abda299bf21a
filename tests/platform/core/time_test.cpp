#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/engine_test.h"

namespace te {
namespace {

class TimeTest : public test::EngineTest {
  protected:
    std::int64_t steps() { return engine().run_stats().physics_steps; }
};

// A frame time that is a whole number of steps (or a whole fraction of one) runs exactly
// that many over a long run: the accumulated time must neither drop nor double a step.
TEST_F(TimeTest, FixedStepsFollowTheFrameTimeExactlyOverALongRun) {
    struct Case {
        float dt;
        int frames;
        std::int64_t steps;   // over the run
        int most_in_a_frame;  // in any one frame
    };
    const float step = engine().time().fixed_delta();
    const std::vector<Case> cases = {
        {step, 200000, 200000, 1},         {step / 2, 200000, 100000, 1},
        {step * 2, 100000, 200000, 2},     {step * 4, 50000, 200000, 4},
        {1.0f / 60.0f, 180000, 150000, 1},
    };
    for (const Case& c : cases) {
        Engine fresh;  // nothing carried over from the case before
        int most = 0;
        for (int i = 0; i < c.frames; ++i) {
            const std::int64_t at = fresh.run_stats().physics_steps;
            fresh.step(c.dt);
            most = std::max(most, static_cast<int>(fresh.run_stats().physics_steps - at));
        }
        EXPECT_EQ(fresh.run_stats().physics_steps, c.steps) << "dt " << c.dt;
        EXPECT_EQ(most, c.most_in_a_frame) << "dt " << c.dt;
    }
}

TEST_F(TimeTest, AFrameRunsAtMostTheCapOfStepsAndDropsTheRest) {
    ASSERT_EQ(Time::kMaxStepsPerFrame, 10);
    const float step = engine().time().fixed_delta();
    engine().step(step * 25);
    EXPECT_EQ(steps(), Time::kMaxStepsPerFrame);
    // The fifteen steps beyond the cap are gone, not run over the next frames.
    engine().step(step);
    EXPECT_EQ(steps(), Time::kMaxStepsPerFrame + 1);
    engine().step(step / 2);
    EXPECT_EQ(steps(), Time::kMaxStepsPerFrame + 1);
    // Exactly the cap is no loss: the part of a step left over carries on.
    engine().step(step * 10.5f);
    EXPECT_EQ(steps(), 2 * Time::kMaxStepsPerFrame + 1);
    engine().step(step / 2);
    EXPECT_EQ(steps(), 2 * Time::kMaxStepsPerFrame + 2);
    // No steps while the game is frozen, and none owed after it.
    engine().time().set_scale(0);
    engine().step(step * 3);
    EXPECT_EQ(steps(), 2 * Time::kMaxStepsPerFrame + 2);
    engine().time().set_scale(1);
    engine().step(0);
    EXPECT_EQ(steps(), 2 * Time::kMaxStepsPerFrame + 2);
}

TEST_F(TimeTest, FramesCountInFullUpToATenthOfASecondAndTheSlowDownIsLoggedOnce) {
    FramePace pace;
    struct Case {
        double measured;
        float counted;
    };
    for (const Case& c : std::vector<Case>{
             {1.0 / 60, 1.0f / 60}, {0.05, 0.05f}, {0.1, 0.1f}, {0.0, 0.0f}, {-1.0, 0.0f}})
        EXPECT_FLOAT_EQ(pace.frame_time(c.measured), c.counted) << c.measured;
    EXPECT_FALSE(pace.slowed());
    EXPECT_TRUE(log().lines().empty());

    EXPECT_FLOAT_EQ(pace.frame_time(0.25), FramePace::kMaxFrameTime);
    EXPECT_FLOAT_EQ(pace.frame_time(3.0), FramePace::kMaxFrameTime);
    EXPECT_FLOAT_EQ(pace.frame_time(0.02), 0.02f);
    EXPECT_FLOAT_EQ(pace.frame_time(0.5), FramePace::kMaxFrameTime);
    EXPECT_TRUE(pace.slowed());
    const std::vector<LogEntry> logged = log().entries();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], (LogEntry{LogLevel::warning,
                                   "A frame took 250 ms, more than 100 ms: the game runs slower "
                                   "than real time while frames are this slow."}));

    // The longest frame that counts in full needs five steps, well inside the cap.
    const float step = engine().time().fixed_delta();
    EXPECT_LE(FramePace::kMaxFrameTime / step, Time::kMaxStepsPerFrame / 2.0f + 1e-4f);
}

}  // namespace
}  // namespace te
