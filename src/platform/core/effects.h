#pragma once
// Visual effects that live on scene objects; the windowed renderer draws them.
#include <cstdint>
#include <vector>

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

// A stream of soft particles from the object: tyre smoke, dust, exhaust, spray. The game sets
// `emission` (0 to 1) from what the object does; `burst` particles leave at once when the
// object starts (a splash). Only the windowed renderer moves and draws them, by game time, with
// a generator of its own: nothing here reaches the simulation, so replays stay the same.
class ParticleEmitter : public Component {
  public:
    static void register_type(Registry& registry);
    float rate = 30;          // particles per second at full emission
    float emission = 0;       // 0 to 1
    int burst = 0;            // particles sent off once, at the start
    float lifetime = 1.2f;    // seconds
    Vec3 velocity{0, 1, 0};   // starting velocity in the object's frame, m/s
    float spread = 0.5f;      // random part of the starting velocity, m/s
    Vec3 box{0.2f, 0, 0.2f};  // half-size of the box particles start in, object frame
    float gravity = 0;        // m/s² pulling them down (spray), negative lifts (warm smoke)
    float drag = 1.0f;        // per second: how fast they lose their speed
    float size_start = 0.3f;  // metres
    float size_end = 1.2f;
    Color color_start{0.6f, 0.58f, 0.55f, 0.6f};
    Color color_end{0.6f, 0.58f, 0.55f, 0};
    bool additive = false;  // glowing (added) or smoke (blended over)
    int max_particles = 256;
    int seed = 0;

    struct Particle {
        Vec3 position, velocity;
        float age, life, size;
    };
    // The renderer's own: advanced and drawn once per rendered frame.
    std::vector<Particle> particles;
    double updated_at = -1;  // game time of the last advance
    float owed = 0;          // part of a particle still to be sent off
    bool burst_pending = false;
    std::uint32_t rng = 0;

    void on_start() override;
};

// Swells and shrinks its object's scale about its scene size, by game time: a marker that
// draws the eye. `amount` 0.1 grows it by a tenth at the top of each beat.
class Pulse : public Component {
  public:
    static void register_type(Registry& registry);
    float amount = 0.1f;
    float period = 1.2f;  // seconds a beat

    void on_start() override;
    void on_frame() override;

  private:
    Vec3 base_scale_{1};
};

}  // namespace te
