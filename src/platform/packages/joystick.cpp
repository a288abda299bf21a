#include "platform/packages/joystick.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/packages/input_axes.h"

namespace te {

void VirtualJoystick::drag(const Vec2& offset) {
    Vec2 v = radius > 0 ? offset / radius : Vec2(0);
    const float length = glm::length(v);
    if (length > 1) v /= length;
    if (length < dead_zone) v = Vec2(0);
    stick_ = v;
}

void VirtualJoystick::release() {
    stick_ = Vec2(0);
}

void VirtualJoystick::on_frame() {
    if (!visible()) {
        // Hidden: let go once, then leave the axes to the controls that are shown.
        if (published_) publish(Vec2(0));
        published_ = false;
        stick_ = Vec2(0);
        return;
    }
    const Input& in = engine().input();
    Vec2 v = stick_;
    if (keyboard) {
        auto key = [&](Key a, Key b) { return in.held(a) || in.held(b) ? 1.0f : 0.0f; };
        v.x += key(Key::Right, Key::D) - key(Key::Left, Key::A);
        v.y += key(Key::Up, Key::W) - key(Key::Down, Key::S);
    }
    if (!gamepad_x.empty()) v.x += in.axis(gamepad_x);
    if (!gamepad_y.empty()) v.y += in.axis(gamepad_y);
    v = glm::clamp(v, Vec2(-1), Vec2(1));
    publish(v);
    published_ = true;
}

void VirtualJoystick::pointer_drag(const PointerEvent& e) {
    drag((e.local - Vec2(0.5f)) * e.size);
}

void VirtualJoystick::on_disable() {
    stick_ = Vec2(0);
    if (published_) publish(Vec2(0));
    published_ = false;
}

void VirtualJoystick::publish(const Vec2& v) {
    value_ = v;
    publish_axis(engine(), horizontal_axis, v.x);
    publish_axis(engine(), vertical_axis, v.y);
}

}  // namespace te
