#pragma once
// A callback handed to the host bridge by a scene component. It remembers that component, so an
// answer from the host that comes after the component is gone (its scene was left) is dropped
// instead of running into a destroyed object.
#include <functional>
#include <utility>

#include "platform/core/component.h"
#include "platform/core/ref.h"

template <class... Args>
class HostCallback {
  public:
    HostCallback() = default;
    HostCallback(te::Component& owner, std::function<void(Args...)> fn)
        : owner_(owner), fn_(std::move(fn)) {}

    // Set, and its owner still alive.
    bool live() const { return fn_ && !owner_.empty(); }
    explicit operator bool() const { return live(); }
    // Never given a function (an owner that is gone does not make it empty).
    bool empty() const { return !fn_; }

    // Runs it when live; false, with nothing run, otherwise.
    bool operator()(Args... args) const {
        if (!live()) return false;
        // A copy: the call may replace the very entry that holds this callback.
        auto fn = fn_;
        fn(args...);
        return true;
    }

    void reset() {
        owner_.reset();
        fn_ = nullptr;
    }

  private:
    te::Ref<te::Component> owner_;
    std::function<void(Args...)> fn_;
};

// What a rewarded-video request runs once the host reports the reward.
using RewardCallback = HostCallback<>;
