#include "platform/core/effects.h"

#include "platform/core/engine.h"

namespace te {

void Explosion::on_start() {
    started_at_ = engine().time().now();
    started_ = true;
}

double Explosion::age() const {
    if (!started_) return -1;
    return engine().time().now() - started_at_;
}

}  // namespace te
