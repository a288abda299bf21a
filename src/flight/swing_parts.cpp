#include "flight/swing_parts.h"

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

void SwingPart::on_frame() {
    const float dt = engine().time().delta();
    const te::Input& input = engine().input();
    te::Vec3 angles = transform().local_euler_angles();
    float a = angles[axis_];
    if (input.held(plus_)) a += static_cast<float>(turnSpeed) * dt;
    if (input.held(minus_)) a -= static_cast<float>(turnSpeed) * dt;

    float b = a > 180.0f ? a - 360.0f : a;
    // The limits hold every frame, so a part set up beyond them is pulled back at once.
    const float upper = upper_;
    const float lower = lower_limit();
    if (b > upper) {
        b = upper;
    } else if (b < lower) {
        b = lower;
    }
    if (b < 0) b += 360.0f;

    angles[axis_] = b;
    transform().set_local_euler_angles(angles);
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
