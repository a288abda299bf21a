#include "platform/packages/minimap.h"

#include <cmath>

#include "platform/core/registry.h"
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
    if (SceneObject* t = target.get()) {
        center_ = t->transform().position();
        heading_ = rotate_with_target ? t->transform().euler_angles().y : 0.0f;
    }
    const float a = glm::radians(heading_);
    const float c = std::cos(a), s = std::sin(a);
    for (MinimapIcon* icon : icons()) {
        const Transform& t = icon->object().transform();
        const Vec3 d = t.position() - center_;
        // Turn the world into the map's frame when the map turns with its target.
        icon->map_position_ = Vec2(d.x * c - d.z * s, d.x * s + d.z * c) * zoom;
        icon->map_heading_ = icon->rotate_with_object ? t.euler_angles().y - heading_ : 0.0f;
    }
}

void Minimap::register_type(Registry& r) {
    r.component<Minimap>("Minimap")
        .field("target", &Minimap::target)
        .field("height", &Minimap::height)
        .field("zoom", &Minimap::zoom)
        .field("rotate_with_target", &Minimap::rotate_with_target);
}

void MinimapIcon::register_type(Registry& r) {
    r.component<MinimapIcon>("MinimapIcon")
        .field("icon", &MinimapIcon::icon)
        .field("color", &MinimapIcon::color)
        .field("size", &MinimapIcon::size)
        .field("rotate_with_object", &MinimapIcon::rotate_with_object);
}

}  // namespace te
