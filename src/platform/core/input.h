#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace te {

// clang-format off
enum class Key {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Enter, Escape, Tab, Backspace, LeftShift, RightShift, LeftControl, RightControl,
    Up, Down, Left, Right,
    Count
};
// clang-format on

// Keys held and pressed this frame, and named virtual axes in [-1, 1]. Windowed backends,
// on-screen controls and tests feed it; events take effect at the start of the next frame.
class Input {
  public:
    void key_down(Key key);
    void key_up(Key key);
    bool held(Key key) const { return held_[index(key)]; }
    bool pressed(Key key) const { return pressed_[index(key)]; }    // went down this frame
    bool released(Key key) const { return released_[index(key)]; }  // went up this frame

    // Virtual axes ("Mouse X", "Mouse Y", steering, throttle). Values are clamped.
    void set_axis(const std::string& name, float value);
    float axis(std::string_view name) const;

    // Start of a frame: applies queued key events.
    void begin_frame();

  private:
    static size_t index(Key k) { return static_cast<size_t>(k); }
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    std::array<bool, kKeys> held_{};
    std::array<bool, kKeys> pressed_{};
    std::array<bool, kKeys> released_{};
    std::vector<std::pair<Key, bool>> queued_;
    std::map<std::string, float, std::less<>> axes_;
};

}  // namespace te
