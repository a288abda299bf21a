#pragma once
// Visual effects that live on scene objects; the windowed renderer draws them.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace te {

// A burst of glowing particles and a flash of light that fade out over `duration` seconds of
// game time, counted from the object's start (a copied template starts when it is placed).
class Explosion : public Component {
  public:
    static void register_type(Registry& registry);
    int particles = 64;
    float duration = 1.6f;
    float radius = 4.0f;         // how far the particles fly, metres
    float particle_size = 0.9f;  // metres
    Color color{1.0f, 0.62f, 0.2f, 1};
    Color flash_color{1.0f, 0.72f, 0.35f, 1};
    float flash_intensity = 6.0f;
    float flash_range = 30.0f;
    float flash_time = 0.5f;  // seconds the flash takes to fade
    int seed = 0;

    void on_start() override;
    // Seconds since the burst began; negative before it has.
    double age() const;
    bool finished() const { return age() >= duration; }

  private:
    double started_at_ = -1;
    bool started_ = false;
};

}  // namespace te
