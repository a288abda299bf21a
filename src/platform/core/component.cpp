#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace te {

bool Component::is_destroyed() const {
    return destroyed_ || !owner_ || owner_->is_destroyed();
}

Transform& Component::transform() const {
    return owner_->transform();
}
Scene& Component::scene() const {
    return owner_->scene();
}
Engine& Component::engine() const {
    return owner_->engine();
}

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (owner_ && !is_destroyed()) {
        scene().bump();
        scene().refresh(*this);
    }
}

bool Component::is_active_and_enabled() const {
    return enabled_ && !is_destroyed() && owner_->active_in_hierarchy();
}

RoutineId Component::start_routine(Routine routine) {
    return engine().scheduler().start(*this, std::move(routine));
}
void Component::stop_routine(RoutineId id) {
    engine().scheduler().stop(id);
}
void Component::stop_all_routines() {
    engine().scheduler().stop_all(*this);
}
bool Component::routine_running(RoutineId id) const {
    return engine().scheduler().running(id);
}

void Component::invoke_repeating(std::function<void()> fn, double delay, double period) {
    engine().scheduler().invoke(*this, std::move(fn), delay, period);
}
void Component::invoke(std::function<void()> fn, double delay) {
    engine().scheduler().invoke(*this, std::move(fn), delay, 0);
}
void Component::cancel_invokes() {
    engine().scheduler().cancel_invokes(*this);
}
bool Component::is_invoking() const {
    return engine().scheduler().has_invokes(*this);
}

std::string Component::type_name() const {
    const TypeInfo* t = (owner_ ? engine().registry() : Registry::global()).type_of(*this);
    return t ? t->name : std::string();
}

}  // namespace te
