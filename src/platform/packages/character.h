#pragma once
// A walking character's mover: a capsule body that walks and turns with the virtual
// joystick, relative to the camera's view, keeps to the ground and slopes, and is stopped by
// walls. As a moving body it enters trigger zones and bumps into cars like any other body.
// Only an enabled mover listens to the stick; the game enables the one it controls.
#include <string>

#include "platform/core/component.h"
#include "platform/core/input.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace te {

class RigidBody;

class CharacterMover : public Component {
  public:
    static void register_type(Registry& registry);
    std::string horizontal_axis = "Horizontal";
    std::string vertical_axis = "Vertical";
    Ref<SceneObject> camera;  // whose view "forward" means; empty: the main camera
    float walk_speed = 3.5f;  // metres per second at full stick
    float turn_speed = 540;   // degrees per second towards the walking direction
    // The body and capsule made at start when the object has none; origin at the feet.
    float mass = 70;
    float radius = 0.3f;
    float height = 1.8f;
    int ground_mask = -1;
    float max_slope = 50;  // degrees; steeper ground is a wall

    bool grounded() const { return grounded_; }

    void on_start() override;
    void on_physics_step() override;
    void on_disable() override;

  private:
    RigidBody* body();
    Ref<RigidBody> body_;
    AxisReader horizontal_, vertical_;
    bool grounded_ = false;
    Vec3 move_{0, 0, 0};
};

// Swings a walking figure's arms and legs (child objects pivoting at shoulder and hip) while
// the figure moves, the swing growing with its speed. A look only: the speed is read from how
// far the object went since the last frame, so it never touches the physics and works for a
// figure moved by a script as well as one walked by the stick.
class LimbSwing : public Component {
  public:
    static void register_type(Registry& registry);
    Ref<SceneObject> left_arm;
    Ref<SceneObject> right_arm;
    Ref<SceneObject> left_leg;
    Ref<SceneObject> right_leg;
    float stride = 1.6f;      // metres walked per full cycle (a step of each leg)
    float leg_swing = 30;     // degrees forward and back at full speed
    float arm_swing = 22;     // degrees, opposite to the leg on the same side
    float full_speed = 2.5f;  // metres per second from which the swing is at its full size
    float max_speed = 15;     // faster than this is a jump to a new place, not a walk

    float speed() const { return speed_; }
    float phase() const { return phase_; }

    void on_start() override;
    void on_frame() override;

  private:
    void pose(float swing);
    Vec3 last_{0, 0, 0};
    float speed_ = 0;
    float phase_ = 0;  // radians
    // Each limb's angle as last posed and the rotation that gave it: a figure standing still
    // is posed at the same angles every frame, which would give each limb what it has.
    struct Posed {
        float degrees = 0;
        Quat rotation{1, 0, 0, 0};
        bool done = false;
    };
    Posed posed_[4];
};

}  // namespace te
