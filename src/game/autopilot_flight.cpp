// The autopilot in the air: take-off, the climb over the towers and the glide into the zone.
#include <algorithm>
#include <cmath>
#include <optional>

#include "flight/plane_controller.h"
#include "game/autopilot.h"
#include "game/autopilot_steering.h"
#include "level/velk_game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/ui.h"
#include "platform/packages/input_axes.h"

using namespace autopilot;

void Autopilot::fly(te::SceneObject& plane, Velk_GameController& gc) {
    te::Scene& scene = engine_.scene();
    auto* pc = plane.get_component<PlaneController>();
    // Once the stopping zone has taken the plane the throttle is the zone's.
    if (pc->moveSpeed <= 20) {
        release();
        return;
    }
    if (!throttle_set_) {
        if (te::SceneObject* s = gc.slider.get())
            if (auto* slider = s->get_component<te::Slider>()) engine_.ui().slide(*slider, 1.0f);
        throttle_set_ = true;
    }
    const te::Vec3 at = plane.transform().position();
    std::optional<te::Vec3> target;
    float wanted_height = 60;  // above the ground: over the towers
    if (losing_) {
        target = nearest_water(scene, at);
        if (target && ground_distance(*target, at) < 250) wanted_height = -10;
    } else if (te::SceneObject* fp = live_finish_point(gc)) {
        target = fp->transform().position();
        // Glide down over the last stretch, into the low zone over the runway.
        const float d = ground_distance(*target, at);
        if (d < 900) wanted_height = std::clamp(6.0f + (d - 200.0f) * 0.08f, 6.0f, 60.0f);
    }
    if (!target) {
        release();
        return;
    }
    te::Input& in = engine_.input();
    const float bearing = turn(heading_of(plane.transform().forward()), heading_of(*target - at));
    in.set_axis(te::axes::kMouseX, bearing > 2 ? 1.0f : (bearing < -2 ? -1.0f : 0.0f));
    // Pitch: nose up is a negative x angle; the stick pulled back (negative) raises the nose.
    float pitch = plane.transform().euler_angles().x;
    if (pitch > 180) pitch -= 360;
    const float nose_up = -pitch;
    const float wanted_up = std::clamp((kGround + wanted_height - at.y) * 0.4f, -12.0f, 15.0f);
    float stick_y = 0;
    if (nose_up < wanted_up - 1) stick_y = -1;
    if (nose_up > wanted_up + 1) stick_y = 1;
    in.set_axis(te::axes::kMouseY, stick_y);
}
