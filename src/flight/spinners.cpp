/*
 * Turns objects a little each frame by a rate in degrees per second times the frame time.
 */
#include "flight/spinners.h"

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

void spin::on_frame() {
    te::Transform& t = transform();
    // Pivoting on the object's own position turns it in place; a frame of 0.02 s gives -7.2
    // degrees.
    t.rotate_around(t.position(), t.forward(), kDegreesPerSecond * engine().time().delta());
}

void RotationScript::on_frame() {
    transform().rotate(te::kUp, speed * engine().time().delta(), te::Transform::Space::self);
}

void spin::register_type(te::Registry& r) {
    r.component<spin>("spin");
}

void RotationScript::register_type(te::Registry& r) {
    r.component<RotationScript>("RotationScript").field("speed", &RotationScript::speed);
}
