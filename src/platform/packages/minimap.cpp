#include "platform/packages/minimap.h"

#include "platform/core/scene.h"
#include "platform/core/scene_object.h"

namespace te {

void Minimap::set_target(SceneObject* object) {
    target = Ref<SceneObject>(object);
}

std::vector<MinimapIcon*> Minimap::icons() const {
    std::vector<MinimapIcon*> out;
    for (MinimapIcon* icon : scene().all_components<MinimapIcon>())
        if (icon->enabled()) out.push_back(icon);
    return out;
}

void Minimap::on_late_frame() {
    if (SceneObject* t = target.get()) center_ = t->transform().position();
}

}  // namespace te
