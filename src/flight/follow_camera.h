#pragma once
// Walking-mode camera: follows a character at a fixed height and tilt, turns with the
// character's heading, widens its view with speed, can step through fixed view points, and
// shortens its distance when the line of sight is blocked.
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"

class FollowCamera : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> target;
    te::Ref<te::RigidBody> car;  // the first target's body; its speed sets the field of view
    float smooth = 0.3f;         // heading smoothing time, seconds
    float distance = 5;
    float height = 1;
    float Angle = 20;  // fixed downward tilt, degrees
    std::vector<te::Ref<te::SceneObject>> cameraSwitchView;
    int lineOfSightMask = 0;

    void on_start() override;
    // Runs after the frame's movement and routines, so it frames where the target ended up.
    void on_late_frame() override;

    // Next view: chase, view 1, ..., view n, chase.
    void CameraSwitch();
    void CamSwitch() { CameraSwitch(); }
    void GetCarObject() {}

    // Distance from `pivot` along `direction` (unit) to the first blocker on
    // `lineOfSightMask`, or the full `distance` when nothing is in the way.
    float AdjustLineOfSight(const te::Vec3& pivot, const te::Vec3& direction);

    int switch_index() const { return Switch; }
    float last_speed() const { return speed; }

    static constexpr float kBaseFieldOfView = 60.0f;
    static constexpr float kMaxFieldOfView = 90.0f;
    static constexpr float kFixedViewTurnRate = 5.0f;

  private:
    void HandMoverTo(te::SceneObject* walker);
    float yVelocity = 0;
    [[maybe_unused]] float xVelocity = 0;  // kept with the heading state; the tilt is fixed
    int Switch = 0;                        // 0 chase, k >= 1 fixed view k
    float speed = 0;
    te::Ref<te::Camera> cam;
    te::Ref<te::SceneObject> walker_;  // whose mover was last given the stick
    bool walker_synced_ = false;
    // What the chase last read when it gave back the heading and smoothing speed it read: read
    // again alike (and the camera where it was put), it would write what is there already.
    struct Settled {
        te::Quat rotation{1, 0, 0, 0}, aim_rotation{1, 0, 0, 0};
        te::Vec3 aim_position{0, 0, 0}, position{0, 0, 0};
        float y_velocity = 0, dt = 0, smooth = 0, angle = 0, height = 0, distance = 0;
        bool holds = false;
    };
    Settled settled_;
};
