/*
 * Runs coroutine routines and delayed or repeating calls for components, resuming each routine
 * when its wait is over. A wait starts as a duration; suspending the routine turns it into an
 * absolute time or frame number in its promise, which the scheduler tests against its clock on
 * each tick. Routines and calls live in lists of heap entries that other code may add to while
 * they are walked, so stopping and cancelling may only mark an entry, and a later compaction
 * removes it.
 */
#include "platform/core/routine.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/log.h"

namespace te {

namespace {
// Waits are compared with a little slack so accumulated frame times of e.g. 1/60 s meet a
// wait of 2.5 s on the frame where they should, not one frame late.
constexpr double kTimeSlack = 1e-6;
}  // namespace

// Rethrows to recover the exception's type for the log, then swallows it. The coroutine goes on to
// its final suspend point, so the scheduler sees it as done and cleans it up like one that ended
// normally.
void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        log_error(std::string("routine failed: ") + e.what());
    } catch (...) {
        log_error("routine failed with an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

namespace detail {
// Until here `at` is a duration. Adding the scheduler's clock makes it a deadline: a wait of 2.5 s
// begun at game time 10 wakes at 12.5. A frame wait begun in frame 7 wakes in frame 8, and a
// predicate needs no conversion.
void WaitAwaiter::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    p.wake = condition;
    if (p.scheduler) {
        switch (p.wake.kind) {
            case WakeCondition::Kind::game_time:
                p.wake.at += p.scheduler->game_time();
                break;
            case WakeCondition::Kind::unscaled_time:
                p.wake.at += p.scheduler->unscaled_time();
                break;
            case WakeCondition::Kind::frame:
                p.wake.frame = p.scheduler->frame() + 1;
                break;
            default:
                break;
        }
    }
}
}  // namespace detail

detail::WaitAwaiter wait(double seconds) {
    WakeCondition c;
    c.kind = WakeCondition::Kind::game_time;
    c.at = seconds;
    return {c};
}
detail::WaitAwaiter wait_unscaled(double seconds) {
    WakeCondition c;
    c.kind = WakeCondition::Kind::unscaled_time;
    c.at = seconds;
    return {c};
}
detail::WaitAwaiter next_frame() {
    WakeCondition c;
    c.kind = WakeCondition::Kind::frame;
    return {c};
}
detail::WaitAwaiter until(std::function<bool()> predicate) {
    WakeCondition c;
    c.kind = WakeCondition::Kind::predicate;
    c.predicate = std::move(predicate);
    return {c};
}

Scheduler::~Scheduler() {
    clear();
}

void Scheduler::clear() {
    for (auto& e : routines_) {
        if (e->handle && !e->running) {
            e->handle.destroy();
            e->handle = nullptr;
        }
    }
    routines_.clear();
    invokes_.clear();
}

RoutineId Scheduler::start(Component& owner, Routine routine) {
    // Ownership of the coroutine frame passes from `routine` to the scheduler, so every path from
    // here must store or destroy it. An empty routine or a destroyed owner gives id 0, which tests
    // as false.
    auto handle = routine.release();
    if (!handle) return {};
    if (owner.is_destroyed()) {
        handle.destroy();
        return {};
    }
    // Must be set before the first resume, because the first wait reads the clock through it.
    handle.promise().scheduler = this;
    auto entry = std::make_unique<Entry>();
    entry->id = next_id_++;
    entry->owner = Ref<Component>(&owner);
    entry->owner_key = &owner;
    entry->handle = handle;
    const RoutineId id{entry->id};
    routines_.push_back(std::move(entry));
    // Run at once up to the first wait. The entry may move in the vector meanwhile.
    Entry* e = routines_.back().get();
    // The list holds pointers to entries, so `e` stays valid when the routine starts others and
    // the vector grows.
    resume(*e);
    return id;
}

void Scheduler::resume(Entry& e) {
    e.running = true;
    e.handle.resume();
    e.running = false;
    // A stop asked for while the body ran takes effect here, once the coroutine is suspended
    // again.
    if (e.handle.done() || e.stop_requested) finish(e);
}

void Scheduler::finish(Entry& e) {
    // A coroutine may only be destroyed while suspended, so one that stops itself is just marked
    // and runs on to its next wait.
    if (e.running) {
        e.stop_requested = true;
        return;
    }
    if (e.handle) {
        auto h = e.handle;
        // Cleared before the destroy: destructors of the routine's locals may call back into the
        // scheduler, and must find this entry already finished.
        e.handle = nullptr;
        e.finished = true;
        h.destroy();
    }
    e.finished = true;
}

void Scheduler::stop(RoutineId id) {
    for (auto& e : routines_)
        if (e->id == id.value && !e->finished) finish(*e);
    // During a tick the entries must keep their indices; the tick compacts at its end.
    if (!ticking_) compact();
}

void Scheduler::stop_all(const Component& owner) {
    for (auto& e : routines_)
        if (e->owner_key == &owner && !e->finished) finish(*e);
    if (!ticking_) compact();
}

bool Scheduler::running(RoutineId id) const {
    for (auto& e : routines_)
        if (e->id == id.value) return !e->finished && !e->stop_requested;
    return false;
}

size_t Scheduler::routine_count() const {
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(), [](auto& e) {
        return !e->finished && !e->stop_requested;
    }));
}

std::uint64_t Scheduler::invoke(Component& owner, std::function<void()> fn, double delay,
                                double period) {
    auto inv = std::make_unique<Invoke>();
    inv->id = next_id_++;
    inv->owner = Ref<Component>(&owner);
    inv->owner_key = &owner;
    inv->fn = std::move(fn);
    // Counted from the clock of the current frame; a negative delay acts as 0, and the call still
    // waits for a tick.
    inv->next = game_time_ + std::max(0.0, delay);
    inv->period = std::max(0.0, period);
    const auto id = inv->id;
    invokes_.push_back(std::move(inv));
    return id;
}

void Scheduler::cancel_invokes(const Component& owner) {
    for (auto& i : invokes_)
        if (i->owner_key == &owner) i->cancelled = true;
}

bool Scheduler::has_invokes(const Component& owner) const {
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](auto& i) { return i->owner_key == &owner && !i->cancelled; });
}

bool Scheduler::ready(const Entry& e) const {
    const auto& w = e.handle.promise().wake;
    switch (w.kind) {
        case WakeCondition::Kind::none:
            return true;
        case WakeCondition::Kind::game_time:
            // With the slack, a deadline of 12.5 is met at 12.4999995.
            return game_time_ + kTimeSlack >= w.at;
        case WakeCondition::Kind::unscaled_time:
            return unscaled_time_ + kTimeSlack >= w.at;
        case WakeCondition::Kind::frame:
            return frame_ >= w.frame;
        case WakeCondition::Kind::predicate:
            return !w.predicate || w.predicate();
    }
    return true;
}

void Scheduler::set_clock(double game_time, double unscaled_time, std::int64_t frame) {
    game_time_ = game_time;
    unscaled_time_ = unscaled_time;
    frame_ = frame;
}

void Scheduler::tick(double game_time, double unscaled_time, std::int64_t frame) {
    set_clock(game_time, unscaled_time, frame);
    ++ticking_;
    // Repeating calls first. New ones added by a call wait for the next pass.
    const size_t invoke_count = invokes_.size();
    for (size_t i = 0; i < invoke_count; ++i) {
        // A bounded catch-up keeps a long frame from losing ticks without spinning forever.
        for (int guard = 0; guard < 64; ++guard) {
            Invoke* inv = invokes_[i].get();
            if (inv->cancelled) break;
            if (!inv->owner) {
                inv->cancelled = true;
                break;
            }
            if (game_time_ + kTimeSlack < inv->next) break;
            // The next due time is set before the call and from the previous one, so lateness does
            // not add up. With period 0.1, due at 1.0 and the clock at 1.35, it runs for 1.0, 1.1,
            // 1.2 and 1.3 and is next due at 1.4. Calls beyond 64 stay due for the next tick.
            if (inv->period > 0)
                inv->next += inv->period;
            else
                inv->cancelled = true;
            auto fn = inv->fn;  // the call may cancel (and so clear) itself
            fn();
        }
    }
    // Counted after the repeating calls, so routines they start are looked at in this pass, while
    // those started by a routine below wait for the next.
    const size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* e = routines_[i].get();
        if (e->finished || e->stop_requested || !e->handle) continue;
        if (!e->owner) {
            finish(*e);
            continue;
        }
        if (!ready(*e)) continue;
        resume(*e);
    }
    --ticking_;
    if (!ticking_) compact();
}

void Scheduler::compact() {
    // A stopped routine that is still executing is not finished yet, so its entry is kept for
    // `resume` to use.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](auto& e) { return e->finished && !e->running; }),
                    routines_.end());
    invokes_.erase(
        std::remove_if(invokes_.begin(), invokes_.end(), [](auto& i) { return i->cancelled; }),
        invokes_.end());
}

}  // namespace te
