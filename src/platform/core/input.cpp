/*
 * Turns key events and axis values into per-frame key state. Key events wait in a queue until
 * begin_frame applies them in order and then adds the keys that bound axes hold down; axis values
 * change at once. Physical state is kept apart from held state, so a key held only by an axis is
 * not taken for a physical press.
 */
#include "platform/core/input.h"

#include <algorithm>
#include <iterator>

namespace te {

namespace {
constexpr const char* kKeyNames[] = {
    "A",         "B",         "C",          "D",           "E",
    "F",         "G",         "H",          "I",           "J",
    "K",         "L",         "M",          "N",           "O",
    "P",         "Q",         "R",          "S",           "T",
    "U",         "V",         "W",          "X",           "Y",
    "Z",         "Alpha0",    "Alpha1",     "Alpha2",      "Alpha3",
    "Alpha4",    "Alpha5",    "Alpha6",     "Alpha7",      "Alpha8",
    "Alpha9",    "Space",     "Enter",      "Escape",      "Tab",
    "Backspace", "LeftShift", "RightShift", "LeftControl", "RightControl",
    "Up",        "Down",      "Left",       "Right"};
// Names are looked up by enum value, so the table must follow Key's order; this checks only the
// count.
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));
}  // namespace

bool key_from_name(std::string_view name, Key& out) {
    for (size_t i = 0; i < std::size(kKeyNames); ++i)
        if (name == kKeyNames[i]) {
            out = static_cast<Key>(i);
            return true;
        }
    return false;
}

const char* key_name(Key key) {
    const auto i = static_cast<size_t>(key);
    return i < std::size(kKeyNames) ? kKeyNames[i] : "";
}

void Input::key_down(Key key) {
    if (!locked_) queued_.emplace_back(key, true);
}
void Input::key_up(Key key) {
    if (!locked_) queued_.emplace_back(key, false);
}

void Input::bind_axis_keys(const std::string& axis, Key negative, Key positive, float threshold) {
    for (const AxisKeys& b : axis_keys_)
        if (b.axis == axis && b.negative == negative && b.positive == positive &&
            b.threshold == threshold)
            return;  // bound already (the game and a device both set it up)
    axis_keys_.push_back({axis, negative, positive, threshold, &axis_slot(axis)});
}

void Input::release_all() {
    if (locked_) return;
    // Replays the queue over the physical keys, so a key whose press is still waiting also gets a
    // release.
    std::array<bool, kKeys> down = physical_;
    for (auto [key, d] : queued_)
        down[index(key)] = d;
    for (size_t i = 0; i < kKeys; ++i)
        if (down[i]) queued_.emplace_back(static_cast<Key>(i), false);
}

void Input::begin_frame() {
    pressed_.fill(false);
    released_.fill(false);
    // Edges add up within a frame: a press and release of an idle key in one queue set both
    // pressed and released, and leave held false.
    auto set = [&](size_t i, bool down) {
        if (down && !held_[i]) pressed_[i] = true;
        if (!down && held_[i]) released_[i] = true;
        held_[i] = down;
    };
    for (auto [key, down] : queued_) {
        physical_[index(key)] = down;
        set(index(key), down);
        if (on_key_applied) on_key_applied(key, down);
    }
    queued_.clear();
    if (axis_keys_.empty()) return;
    std::array<bool, kKeys> derived{};
    for (const auto& b : axis_keys_) {
        const size_t n = index(b.negative), p = index(b.positive);
        if (physical_[n] || physical_[p]) continue;
        // Both comparisons are strict: at threshold 0.5, a value of 0.5 holds neither key and 0.6
        // holds the positive one.
        const float v = *b.value;
        if (v > b.threshold) derived[p] = true;
        if (v < -b.threshold) derived[n] = true;
    }
    // Applied only after every binding is evaluated, so a key shared by two axes is held if either
    // drives it.
    for (const auto& b : axis_keys_)
        for (size_t i : {index(b.negative), index(b.positive)})
            set(i, physical_[i] || derived[i]);
}

void Input::set_axis(const std::string& name, float value) {
    if (locked_) return;
    inject_axis(name, value);
}

void Input::inject_axis(const std::string& name, float value) {
    const float v = std::clamp(value, -1.0f, 1.0f);
    axes_[name] = v;
    if (on_axis_set) on_axis_set(name, v);
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

const float& Input::axis_slot(std::string_view name) const {
    auto it = axes_.find(name);
    // A missing axis is created at 0 so the reference has a place to point to, which is why axes_
    // is mutable.
    if (it == axes_.end()) it = axes_.emplace(std::string(name), 0.0f).first;
    return it->second;
}

}  // namespace te
