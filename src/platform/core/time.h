#pragma once
#include <cstdint>

namespace te {

// Game time runs at `scale` times the real frame time; physics runs in whole fixed steps of
// game time. Inside a physics step `delta()` reports the step length.
class Time {
  public:
    float scale() const { return scale_; }
    void set_scale(float s) { scale_ = s < 0 ? 0 : s; }
    float delta() const { return in_fixed_step_ ? fixed_delta_ : delta_; }
    float frame_delta() const { return delta_; }
    float unscaled_delta() const { return unscaled_delta_; }
    float fixed_delta() const { return fixed_delta_; }
    void set_fixed_delta(float d) { fixed_delta_ = d > 0 ? d : fixed_delta_; }
    double now() const { return time_; }
    double unscaled_now() const { return unscaled_time_; }
    std::int64_t frame() const { return frame_; }
    bool in_fixed_step() const { return in_fixed_step_; }
    // Game time gathered towards the next fixed step, as a fraction of a step in [0, 1): how
    // far drawing is between the last two physics states.
    float fixed_step_fraction() const {
        const double f = fixed_accumulator_ / fixed_delta_;
        return f < 0 ? 0.0f : f >= 1 ? 1.0f : static_cast<float>(f);
    }
    // Fixed steps one frame runs at most, so a slow frame cannot spiral into slower ones; time
    // gathered beyond them is dropped. With frames counted up to FramePace::kMaxFrameTime the
    // cap binds only at time scales above 2.
    static constexpr int kMaxStepsPerFrame = 10;

  private:
    friend class Engine;
    float scale_ = 1.0f;
    float delta_ = 0.0f;
    float unscaled_delta_ = 0.0f;
    float fixed_delta_ = 0.02f;
    double time_ = 0.0;
    double unscaled_time_ = 0.0;
    double fixed_accumulator_ = 0.0;
    std::int64_t frame_ = 0;
    bool in_fixed_step_ = false;
};

// Measured frame times as the game counts them. Up to kMaxFrameTime a frame counts in full:
// game time keeps pace with the wall clock and the fixed steps catch up (five at time scale
// 1). A longer frame counts as kMaxFrameTime, so the game slows down rather than jump ahead,
// and says so in the log the first time.
class FramePace {
  public:
    static constexpr float kMaxFrameTime = 0.1f;
    float frame_time(double measured_seconds);
    bool slowed() const { return slowed_; }  // some frame took longer

  private:
    bool slowed_ = false;
};

}  // namespace te
