#pragma once
// Flying-mode camera: trails the plane from behind and above in the plane's own frame, eases
// position and rotation each physics step, and pulls in to scenery between it and the plane.
#include "flight/cam_stats.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

class PlaneCameraSmoothFollow : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> target;
    float distance = 3;
    float height = 3;
    float damping = 5;
    bool smoothRotation = true;
    bool followBehind = true;
    float rotationDamping = 10;

    void on_physics_step() override;

    // Takes distance, height and damping from the CamStats on the target. Without one the
    // values stay as they are and a warning says why.
    void SetCamStats();

    const te::Ref<CamStats>& follow_stats() const { return followStats; }

    // Layers that pull the camera in: layer 0 only.
    static constexpr int kSceneryMask = 1;

    // Farther than this from its post the camera jumps there: a few times its own offset, far
    // more than the lag of the easing at any speed the plane flies.
    float jump_distance() const;
    static constexpr float kJumpFactor = 5.0f;
    static constexpr float kMinJump = 10.0f;

  private:
    te::Ref<CamStats> followStats;
};
