#pragma once
// Two-camera toggle for on-screen buttons.
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

class cameraswitch : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    std::vector<te::Ref<te::Camera>> cams;  // the first two are toggled

    void camMainMove();  // first camera on, second off
    void camOneMove();   // first camera off, second on
    void camToggle();    // the other of the two: one button switches back and forth

  private:
    void show(bool first);
};
