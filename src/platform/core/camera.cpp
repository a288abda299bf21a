#include "platform/core/camera.h"

#include "platform/core/scene.h"

namespace te {

Camera* Camera::main(const Scene& scene) {
    for (auto& o : scene.objects()) {
        if (o->is_destroyed() || o->tag() != "MainCamera" || !o->active_in_hierarchy()) continue;
        for (auto* c : o->get_components<Camera>())
            if (c->enabled()) return c;
    }
    return nullptr;
}

bool is_builtin_mesh(std::string_view name) {
    static const char* const names[] = {"box",   "sphere", "capsule", "cylinder",
                                        "plane", "cone",   "wedge",   "wheel"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

}  // namespace te
