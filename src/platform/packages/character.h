#pragma once
// A walking character's mover: a capsule body that walks and turns with the virtual
// joystick, relative to the camera's view, keeps to the ground and slopes, and is stopped by
// walls. As a moving body it enters trigger zones and bumps into cars like any other body.
// Only an enabled mover listens to the stick; the game enables the one it controls.
#include <string>

#include "platform/core/component.h"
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
    bool grounded_ = false;
    Vec3 move_{0, 0, 0};
};

}  // namespace te
