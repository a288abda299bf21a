#include "flight/swing_parts.h"

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

void SwingPart::on_frame() {
    const float dt = engine().time().delta();
    const te::Input& input = engine().input();
    const bool plus = input.held(plus_), minus = input.held(minus_);
    te::Transform& t = transform();
    const float lower = lower_limit();
    if (!plus && !minus && holding_ && te::same_bits(t.local_rotation(), held_) &&
        te::same_bits(lower, held_lower_))
        return;
    const te::Quat before = t.local_rotation();
    te::Vec3 angles = t.local_euler_angles();
    float a = angles[axis_];
    if (plus) a += static_cast<float>(turnSpeed) * dt;
    if (minus) a -= static_cast<float>(turnSpeed) * dt;

    float b = a > 180.0f ? a - 360.0f : a;
    // The limits hold every frame, so a part set up beyond them is pulled back at once.
    const float upper = upper_;
    if (b > upper) {
        b = upper;
    } else if (b < lower) {
        b = lower;
    }
    if (b < 0) b += 360.0f;

    angles[axis_] = b;
    t.set_local_euler_angles(angles);
    // Untouched and within its limits, a part comes back to the rotation it was read at (the
    // angles read back and written give the same bits); then it rests there.
    holding_ = !plus && !minus && te::same_bits(t.local_rotation(), before);
    held_ = before;
    held_lower_ = lower;
}

void joysticks::register_type(te::Registry& r) {
    r.component<joysticks>("joysticks").field("turnSpeed", &joysticks::turnSpeed);
}

void turnu0020L::register_type(te::Registry& r) {
    r.component<turnu0020L>("turnu0020L").field("turnSpeed", &turnu0020L::turnSpeed);
}

void turnu0020R::register_type(te::Registry& r) {
    r.component<turnu0020R>("turnu0020R").field("turnSpeed", &turnu0020R::turnSpeed);
}

void turnu0020rudder::register_type(te::Registry& r) {
    r.component<turnu0020rudder>("turnu0020rudder").field("turnSpeed", &turnu0020rudder::turnSpeed);
}

void elevators::register_type(te::Registry& r) {
    r.component<elevators>("elevators")
        .field("turnSpeed", &elevators::turnSpeed)
        .field("angle", &elevators::angle);
}
