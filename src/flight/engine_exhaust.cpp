/*
 * Sets the particle emission of this object's direct children every frame, from the throttle of
 * the plane controller found among its parents.
 */
#include "flight/engine_exhaust.h"

#include <algorithm>

#include "flight/plane_controller.h"
#include "platform/core/effects.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"

void EngineExhaust::on_frame() {
    const PlaneController* plane =
        plane_.get(scene(), [this] { return object().get_component_in_parent<PlaneController>(); });
    const bool running = plane != nullptr && plane->is_active_and_enabled();
    const float throttle = running ? std::clamp(plane->forwardInput, 0.0f, 1.0f) : 0.0f;
    // Rises from idle to 1 with the throttle: with idle at 0.25, half throttle gives 0.25 + 0.75 *
    // 0.5 = 0.625. Without a running plane it is 0.
    const float emission = running ? idle + (1 - idle) * throttle : 0.0f;
    // The emitters sit on this object's children, one per engine.
    for (te::SceneObject* child : object().children())
        if (auto* e = child->get_component<te::ParticleEmitter>()) e->emission = emission;
}

void EngineExhaust::register_type(te::Registry& r) {
    r.component<EngineExhaust>("EngineExhaust").field("idle", &EngineExhaust::idle);
}
