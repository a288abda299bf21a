#include "flight/swing_parts.h"

#include "platform/core/engine.h"
#include "platform/core/math.h"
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
