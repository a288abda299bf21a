#pragma once
// Per-vehicle camera numbers that the plane camera can take over from its target.
#include "platform/core/component.h"

class CamStats : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    float distance = 0;
    float height = 0;
    float rotationDamping = 0;  // kept for the scene data; the camera does not take it
    float heightDamping = 0;    // becomes the follower's position damping
};
