#pragma once
// The screen-fader package: a full-screen overlay that is raised to opaque (cover) or lowered
// to clear (uncover) over a given time. Requests queue and play one after another; callers
// never wait. It runs on real time, so a cover asked for just before the game freezes still
// completes. The overlay's opacity is state; the window draws it.
#include <deque>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace te {

class ScreenFader : public EngineSystem {
  public:
    enum class Request { none, cover, uncover };

    explicit ScreenFader(Engine& engine) : engine_(engine) {}
    int order() const override { return system_order("ScreenFader"); }

    void cover(float seconds) { push(Request::cover, seconds); }
    void uncover(float seconds) { push(Request::uncover, seconds); }

    float opacity() const { return opacity_; }  // 0 clear .. 1 covered
    bool covered() const { return opacity_ >= 1.0f; }
    // Still playing or waiting requests.
    bool busy() const { return playing_ || !queue_.empty(); }
    std::size_t queued() const { return queue_.size() + (playing_ ? 1 : 0); }
    // The newest request made since the last scene load.
    Request last_request() const { return last_; }
    Color color{0, 0, 0, 1};

    void late_frame() override;
    // A new scene starts clear, with nothing queued.
    void scene_loaded() override;

  private:
    struct Fade {
        Request kind;
        float seconds;
    };
    void push(Request kind, float seconds);
    Engine& engine_;
    std::deque<Fade> queue_;
    bool playing_ = false;
    Fade current_{Request::none, 0};
    float from_ = 0;
    float elapsed_ = 0;
    float opacity_ = 0;
    Request last_ = Request::none;
};

// The engine's fader.
inline ScreenFader& screen_fader(Engine& engine) {
    return engine.system<ScreenFader>();
}

}  // namespace te
