#pragma once
// A callable bound to the object that handed it over: once that owner is destroyed the
// callback is never called again, so a listener, a host answer or a stored action can never
// run into a scene that is gone. Every callback kept beyond the frame that made it is one of
// these.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/ref.h"

namespace te {

template <class... Args>
class OwnedCallback {
  public:
    OwnedCallback() = default;
    OwnedCallback(Object& owner, std::function<void(Args...)> fn)
        : owner_(&owner), fn_(std::move(fn)) {}

    // Set, and its owner still alive.
    bool live() const { return fn_ && !owner_.empty(); }
    explicit operator bool() const { return live(); }
    // Never given a function (an owner that is gone does not make it empty).
    bool empty() const { return !fn_; }

    // Runs it when live; false, with nothing run, otherwise.
    bool operator()(Args... args) const {
        if (!live()) return false;
        // A copy: the call may replace or destroy the very entry that holds this callback.
        auto fn = fn_;
        fn(args...);
        return true;
    }

    void reset() {
        owner_.reset();
        fn_ = nullptr;
    }

  private:
    Ref<Object> owner_;
    std::function<void(Args...)> fn_;
};

// Calls every live callback of `list` in order, then drops those whose owner is gone. The
// calls run on a copy, so a callback may add to or clear the list.
template <class... Args>
void call_all(std::vector<OwnedCallback<Args...>>& list, Args... args) {
    const auto calls = list;
    for (const auto& call : calls)
        call(args...);
    std::erase_if(list, [](const OwnedCallback<Args...>& c) { return !c.live(); });
}

}  // namespace te
