#pragma once
// Turning props and decorations, rated per second so the frame rate does not matter.
#include "platform/core/component.h"

// Propeller: one full turn per second about its own forward axis, in the negative sense.
class spin : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    void on_frame() override;
    static constexpr float kDegreesPerSecond = -360.0f;
};

// Slow turn about the object's own vertical axis.
class RotationScript : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    float speed = 2;  // degrees per second

    void on_frame() override;
};
