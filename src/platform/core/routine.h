#pragma once
// Timed routines: C++20 coroutines owned by a component. A routine started with
// Component::start_routine runs at once up to its first wait, then continues in step 4 of the
// frame loop when its wait is over. It ends by itself, by stop_routine, or with its owner.
//
//   te::Routine Parking_Pos() { co_await te::wait(4.0); ... }
//
// Member functions are the usual form. A coroutine lambda must take what it uses as
// parameters (they are copied into the routine); its captures die with the lambda object.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/ref.h"

namespace te {

class Component;
class Scheduler;

struct WakeCondition {
    enum class Kind { none, game_time, unscaled_time, frame, predicate };
    Kind kind = Kind::none;
    double at = 0;           // game or unscaled seconds
    std::int64_t frame = 0;  // frame number
    std::function<bool()> predicate;
};

class Routine {
  public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        WakeCondition wake;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

  private:
    Handle handle_ = nullptr;
};

// Identifies a started routine; stays valid (and harmless) after the routine ends.
struct RoutineId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(RoutineId, RoutineId) = default;
};

namespace detail {
struct WaitAwaiter {
    WakeCondition condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
}  // namespace detail

// Waits `seconds` of game time (stands still while the time scale is 0).
detail::WaitAwaiter wait(double seconds);
// Waits `seconds` of real time, for things that must go on in a frozen game (the fader).
detail::WaitAwaiter wait_unscaled(double seconds);
// Continues in the next frame.
detail::WaitAwaiter next_frame();
// Continues in the first frame in which `predicate` is true (checked once per frame).
detail::WaitAwaiter until(std::function<bool()> predicate);

// Runs routines and repeating calls. One per engine.
class Scheduler {
  public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    RoutineId start(Component& owner, Routine routine);
    void stop(RoutineId id);
    void stop_all(const Component& owner);
    bool running(RoutineId id) const;

    // `period` 0 means a single call.
    std::uint64_t invoke(Component& owner, std::function<void()> fn, double delay, double period);
    void cancel_invokes(const Component& owner);
    bool has_invokes(const Component& owner) const;

    // The frame's clock, set when the frame starts: waits begun during the frame count from it.
    void set_clock(double game_time, double unscaled_time, std::int64_t frame);
    // Step 4 of the frame: repeating calls, then routines, whose time has come.
    void tick(double game_time, double unscaled_time, std::int64_t frame);
    void clear();

    double game_time() const { return game_time_; }
    double unscaled_time() const { return unscaled_time_; }
    std::int64_t frame() const { return frame_; }
    size_t routine_count() const;

  private:
    struct Entry {
        std::uint64_t id;
        Ref<Component> owner;
        const Component* owner_key;
        Routine::Handle handle;
        bool running = false;
        bool stop_requested = false;
        bool finished = false;
    };
    struct Invoke {
        std::uint64_t id;
        Ref<Component> owner;
        const Component* owner_key;
        std::function<void()> fn;
        double next;
        double period;
        bool cancelled = false;
    };
    void resume(Entry& e);
    bool ready(const Entry& e) const;
    void finish(Entry& e);
    void compact();

    std::vector<std::unique_ptr<Entry>> routines_;
    std::vector<std::unique_ptr<Invoke>> invokes_;
    std::uint64_t next_id_ = 1;
    double game_time_ = 0;
    double unscaled_time_ = 0;
    std::int64_t frame_ = 0;
    int ticking_ = 0;
};

}  // namespace te
