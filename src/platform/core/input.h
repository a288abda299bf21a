#pragma once
#include <array>
#include <functional>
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

// The key's name as written in scene data ("A", "Alpha9", "Escape"); false when unknown.
bool key_from_name(std::string_view name, Key& out);
// The name key_from_name reads; empty for Key::Count.
const char* key_name(Key key);

// Keys held and pressed this frame, and named virtual axes in [-1, 1]. Windowed backends,
// on-screen controls and tests feed it; events take effect at the start of the next frame.
class Input {
  public:
    // Not copied: the axes' places are handed out (axis_slot).
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    void key_down(Key key);
    void key_up(Key key);
    bool held(Key key) const { return held_[index(key)]; }
    bool pressed(Key key) const { return pressed_[index(key)]; }    // went down this frame
    bool released(Key key) const { return released_[index(key)]; }  // went up this frame

    // Virtual axes ("Mouse X", "Mouse Y", steering, throttle). Values are clamped.
    void set_axis(const std::string& name, float value);
    float axis(std::string_view name) const;
    // Where the axis's value is kept, for reading it without looking its name up each time;
    // an axis never set reads 0 there. The place stays while the input does.
    const float& axis_slot(std::string_view name) const;

    // A virtual axis that also holds keys: beyond `threshold` the positive key reads held,
    // below -threshold the negative one, so parts that listen to keys also follow a stick or
    // a pad. A physical key of the pair always wins over the axis. Binding the same pair
    // again changes nothing.
    void bind_axis_keys(const std::string& axis, Key negative, Key positive,
                        float threshold = 0.5f);
    // Lets go of every key (a window losing focus misses the releases).
    void release_all();

    // Start of a frame: applies queued key events.
    void begin_frame();

    // For a recording: told of each key event as a frame applies it, and of every axis set.
    std::function<void(Key, bool)> on_key_applied;
    std::function<void(const std::string&, float)> on_axis_set;
    // For a replay: while locked, key events and axes from outside are ignored; the replay
    // feeds its own through the inject calls.
    void set_locked(bool locked) { locked_ = locked; }
    bool locked() const { return locked_; }
    void inject_key(Key key, bool down) { queued_.emplace_back(key, down); }
    void inject_axis(const std::string& name, float value);

  private:
    static size_t index(Key k) { return static_cast<size_t>(k); }
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    std::array<bool, kKeys> physical_{};
    std::array<bool, kKeys> held_{};
    std::array<bool, kKeys> pressed_{};
    std::array<bool, kKeys> released_{};
    std::vector<std::pair<Key, bool>> queued_;
    // Nodes of a map stay where they are, so the places handed out stay valid; an axis is
    // never removed.
    mutable std::map<std::string, float, std::less<>> axes_;
    struct AxisKeys {
        std::string axis;
        Key negative, positive;
        float threshold;
        const float* value;
    };
    std::vector<AxisKeys> axis_keys_;
    bool locked_ = false;
};

// A named axis read every step: the name is looked up once, and again only when it or the
// input is another.
class AxisReader {
  public:
    float read(const Input& input, const std::string& name) {
        if (input_ != &input || name != name_) {
            slot_ = &input.axis_slot(name);
            input_ = &input;
            name_ = name;
        }
        return *slot_;
    }

  private:
    const Input* input_ = nullptr;
    const float* slot_ = nullptr;
    std::string name_;
};

}  // namespace te
