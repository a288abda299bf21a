/*
 * Moves a camera toward a post fixed in the target's own frame and turns it to face the target,
 * once per physics step. Each step works out the post, decides between easing and jumping, sets
 * the position, then the rotation, and lastly lets scenery override the position. The offsets and
 * the position damping can be replaced from a CamStats on the target.
 */
#include "flight/plane_camera_smooth_follow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

void PlaneCameraSmoothFollow::on_physics_step() {
    if (!target) return;
    const float dt = engine().time().delta();
    const te::Transform& aim = target->transform();
    te::Transform& self = transform();

    // The offset turns with the target: the default values give the local point (0, 3, -3), and
    // followBehind false puts the camera in front at (0, 3, 3).
    const te::Vec3 wanted = aim.transform_point({0, height, followBehind ? -distance : distance});
    // Far from its post, the camera was left behind by a jump (the level's start, the hand-over
    // to the plane, a revival): it starts at its post instead of sweeping in across the map.
    const bool jump = glm::distance(self.position(), wanted) > jump_distance();
    // With damping 5 and a step of 0.02 s the camera covers a tenth of the remaining gap.
    self.set_position(jump ? wanted : te::lerp(self.position(), wanted, dt * damping));

    if (smoothRotation) {
        // Uses the position just set, so the view is aimed from where the camera now stands.
        const te::Quat look = te::look_rotation(aim.position() - self.position(), aim.up());
        self.set_rotation(jump ? look : te::slerp(self.rotation(), look, dt * rotationDamping));
    } else {
        self.look_at(aim.position(), aim.up());
    }

    // Scenery between the plane and the wanted point: stand on its surface instead.
    te::RaycastHit wall;
    // The line runs to the wanted post and not to the eased position. A hit replaces the position
    // at once, and the next step eases on from that point.
    if (te::linecast(scene(), aim.position(), wanted, kSceneryMask, &wall)) {
        self.set_position(wall.point);
    }
}

float PlaneCameraSmoothFollow::jump_distance() const {
    // Absolute values keep the limit positive when an offset is negative. The defaults give 5 * (3
    // + 3) = 30; offsets of 1 and 0.5 give 7.5, which is raised to 10.
    return std::max(kMinJump, kJumpFactor * (std::abs(distance) + std::abs(height)));
}

void PlaneCameraSmoothFollow::SetCamStats() {
    // A missing target clears the earlier reference too, so follow_stats() does not keep pointing
    // at the former target's values.
    followStats = target ? target->get_component<CamStats>() : nullptr;
    if (!followStats) {
        te::log_warning(target ? "PlaneCameraSmoothFollow: no CamStats on '" + target->name() +
                                     "'; camera values unchanged"
                               : std::string("PlaneCameraSmoothFollow: no target for SetCamStats"));
        return;
    }
    // The values are copied once; later changes in the CamStats reach the camera only through
    // another call. rotationDamping is not touched.
    distance = followStats->distance;
    height = followStats->height;
    damping = followStats->heightDamping;
}

void PlaneCameraSmoothFollow::register_type(te::Registry& r) {
    r.component<PlaneCameraSmoothFollow>("PlaneCameraSmoothFollow")
        .field("target", &PlaneCameraSmoothFollow::target)
        .field("distance", &PlaneCameraSmoothFollow::distance)
        .field("height", &PlaneCameraSmoothFollow::height)
        .field("damping", &PlaneCameraSmoothFollow::damping)
        .field("smoothRotation", &PlaneCameraSmoothFollow::smoothRotation)
        .field("followBehind", &PlaneCameraSmoothFollow::followBehind)
        .field("rotationDamping", &PlaneCameraSmoothFollow::rotationDamping)
        .op("SetCamStats", &PlaneCameraSmoothFollow::SetCamStats);
}
