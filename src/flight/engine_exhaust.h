#pragma once
// The aeroplane's exhaust: the particle emitters under this object stream with the throttle
// while the plane's controller runs, and stop when it is switched off (a crash, the hangar).
#include "platform/core/component.h"
#include "platform/core/scene.h"

class PlaneController;

class EngineExhaust : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    float idle = 0.25f;  // emission at zero throttle, engine running

    void on_frame() override;

  private:
    te::KeptLookup<PlaneController> plane_;
};
