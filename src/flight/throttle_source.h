#pragma once
// What the plane needs of the level controller: the throttle it keeps from the on-screen
// slider. The level controller derives from this; the plane finds it as the first component
// of the scene that does, without knowing the controller's own type (the level folder sits
// above this one).
class ThrottleSource {
  public:
    virtual ~ThrottleSource() = default;
    // 0 is idle, 1 full.
    virtual float Throttle() const = 0;
};
