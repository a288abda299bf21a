#include "platform/packages/fader.h"

#include <algorithm>
#include <cmath>

namespace te {

void ScreenFader::push(Request kind, float seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    queue_.push_back({kind, seconds});
    last_ = kind;
}

void ScreenFader::late_frame() {
    float dt = engine_.time().unscaled_delta();
    // A fade that ends inside this frame hands the rest of the frame to the next one; a fade
    // of no time is done at once.
    for (;;) {
        if (!playing_) {
            if (queue_.empty()) return;
            current_ = queue_.front();
            queue_.pop_front();
            playing_ = true;
            from_ = opacity_;
            elapsed_ = 0;
        }
        const float to = current_.kind == Request::cover ? 1.0f : 0.0f;
        const float left = current_.seconds - elapsed_;
        if (dt < left) {
            elapsed_ += dt;
            opacity_ = from_ + (to - from_) * (elapsed_ / current_.seconds);
            return;
        }
        dt -= std::max(left, 0.0f);
        opacity_ = to;
        playing_ = false;
    }
}

void ScreenFader::scene_loaded() {
    queue_.clear();
    playing_ = false;
    opacity_ = 0;
    last_ = Request::none;
}

}  // namespace te
