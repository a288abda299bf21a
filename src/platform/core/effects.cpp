/*
 * Sets up the effect components when they start and describes them to the registry. Explosion and
 * Pulse work out their state from the engine's game time and a value stored at the start, so
 * neither counts frames. ParticleEmitter just resets the working state from which its particles
 * are later advanced.
 */
#include "platform/core/effects.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace te {

void Explosion::on_start() {
    started_at_ = engine().time().now();
    started_ = true;
}

double Explosion::age() const {
    // The -1 keeps finished() false before the start for a duration of zero or more.
    if (!started_) return -1;
    return engine().time().now() - started_at_;
}

void Explosion::register_type(Registry& r) {
    r.component<Explosion>("Explosion")
        .field("particles", &Explosion::particles)
        .field("duration", &Explosion::duration)
        .field("radius", &Explosion::radius)
        .field("particle_size", &Explosion::particle_size)
        .field("color", &Explosion::color)
        .field("flash_color", &Explosion::flash_color)
        .field("flash_intensity", &Explosion::flash_intensity)
        .field("flash_range", &Explosion::flash_range)
        .field("flash_time", &Explosion::flash_time)
        .field("seed", &Explosion::seed);
}

void ParticleEmitter::on_start() {
    particles.clear();
    updated_at = -1;
    owed = 0;
    burst_pending = burst > 0;
    // The object's id is mixed in, so emitters that share a seed on different objects normally
    // begin from different states.
    rng = 2166136261u ^ static_cast<std::uint32_t>(seed) ^
          static_cast<std::uint32_t>(object().id() * 2654435761u);
}

void ParticleEmitter::register_type(Registry& r) {
    r.component<ParticleEmitter>("ParticleEmitter")
        .field("rate", &ParticleEmitter::rate)
        .field("emission", &ParticleEmitter::emission)
        .field("burst", &ParticleEmitter::burst)
        .field("lifetime", &ParticleEmitter::lifetime)
        .field("velocity", &ParticleEmitter::velocity)
        .field("spread", &ParticleEmitter::spread)
        .field("box", &ParticleEmitter::box)
        .field("gravity", &ParticleEmitter::gravity)
        .field("drag", &ParticleEmitter::drag)
        .field("size_start", &ParticleEmitter::size_start)
        .field("size_end", &ParticleEmitter::size_end)
        .field("color_start", &ParticleEmitter::color_start)
        .field("color_end", &ParticleEmitter::color_end)
        .field("additive", &ParticleEmitter::additive)
        .field("max_particles", &ParticleEmitter::max_particles)
        .field("seed", &ParticleEmitter::seed);
}

void Pulse::on_start() {
    // on_frame() scales from this stored value; scaling from the current one would compound the
    // growth frame after frame.
    base_scale_ = transform().local_scale();
}

void Pulse::on_frame() {
    if (period <= 0) return;
    // The phase runs from 0 up to 1 within a beat. With period 1.2 and time 3.0 the remainder is
    // 0.6 and the phase 0.5, so the beat is 1 and an amount of 0.1 gives 1.1 times the base scale.
    const double phase = std::fmod(engine().time().now(), static_cast<double>(period)) / period;
    const float beat = 0.5f - 0.5f * static_cast<float>(std::cos(phase * 6.283185307179586));
    transform().set_local_scale(base_scale_ * (1 + amount * beat));
}

void Pulse::register_type(Registry& r) {
    r.component<Pulse>("Pulse").field("amount", &Pulse::amount).field("period", &Pulse::period);
}

}  // namespace te
