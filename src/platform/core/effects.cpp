#include "platform/core/effects.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace te {

void Explosion::on_start() {
    started_at_ = engine().time().now();
    started_ = true;
}

double Explosion::age() const {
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

}  // namespace te
