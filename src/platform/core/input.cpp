#include "platform/core/input.h"

#include <algorithm>

namespace te {

void Input::key_down(Key key) {
    queued_.emplace_back(key, true);
}
void Input::key_up(Key key) {
    queued_.emplace_back(key, false);
}

void Input::begin_frame() {
    pressed_.fill(false);
    released_.fill(false);
    for (auto [key, down] : queued_) {
        const size_t i = index(key);
        if (down && !held_[i]) pressed_[i] = true;
        if (!down && held_[i]) released_[i] = true;
        held_[i] = down;
    }
    queued_.clear();
}

void Input::set_axis(const std::string& name, float value) {
    axes_[name] = std::clamp(value, -1.0f, 1.0f);
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

}  // namespace te
