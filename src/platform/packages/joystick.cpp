/*
 * Combines a dragged knob with held keys and publishes the sum as two named axes. Pointer events
 * only store the knob's position in stick_; on_frame adds the keys, decides whether the axes are
 * this stick's to write, and publishes.
 */
#include "platform/packages/joystick.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"
#include "platform/packages/input_axes.h"

namespace te {

void VirtualJoystick::drag(const Vec2& offset) {
    Vec2 v = radius > 0 ? offset / radius : Vec2(0);
    const float length = glm::length(v);
    if (length > 1) v /= length;
    // Tests the length before the cut to 1 and does not rescale: at the defaults 9 pixels give 0,
    // 10 give 0.1.
    if (length < dead_zone) v = Vec2(0);
    stick_ = v;
}

void VirtualJoystick::release() {
    stick_ = Vec2(0);
}

void VirtualJoystick::on_frame() {
    Vec2 v = stick_;
    if (!visible()) {
        stick_ = v = Vec2(0);
        // Hidden: let go once, then leave the axes alone.
        if (!was_visible_) return;
        was_visible_ = false;
        holding_ = false;
        publish(v);
        return;
    }
    was_visible_ = true;
    const Input& in = engine().input();
    if (keyboard) {
        auto key = [&](Key a, Key b) { return in.held(a) || in.held(b) ? 1.0f : 0.0f; };
        v.x += key(Key::Right, Key::D) - key(Key::Left, Key::A);
        v.y += key(Key::Up, Key::W) - key(Key::Down, Key::S);
    }
    // Knob and keys add up, so 0.8 plus a held key's 1 is cut back to 1.
    v = glm::clamp(v, Vec2(-1), Vec2(1));
    const bool holding = v != Vec2(0);
    // Untouched, the axes belong to whatever else writes them (a gamepad).
    if (holding || holding_) publish(v);
    holding_ = holding;
}

void VirtualJoystick::pointer_drag(const PointerEvent& e) {
    // Measures from the middle: local (0.75, 0.5) on a 200 pixel square is an offset of (50, 0).
    drag((e.local - Vec2(0.5f)) * e.size);
}

// Zeroes the axes here, since a held value would otherwise stay in them; a stick already hidden
// has let go before.
void VirtualJoystick::on_disable() {
    stick_ = Vec2(0);
    if (was_visible_) publish(Vec2(0));
    was_visible_ = false;
    holding_ = false;
}

void VirtualJoystick::publish(const Vec2& v) {
    value_ = v;
    publish_axis(engine(), horizontal_axis, v.x);
    publish_axis(engine(), vertical_axis, v.y);
}

void VirtualJoystick::register_type(Registry& r) {
    using J = VirtualJoystick;
    r.component<J>("VirtualJoystick")
        .field("rect", &J::rect)
        .field("horizontal_axis", &J::horizontal_axis)
        .field("vertical_axis", &J::vertical_axis)
        .field("keyboard", &J::keyboard)
        .field("dead_zone", &J::dead_zone)
        .field("radius", &J::radius)
        .op("release", &J::release);
}

}  // namespace te
