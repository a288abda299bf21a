#include "platform/window/package_passes.h"

#include <memory>

#include "platform/core/scene.h"
#include "platform/packages/fader.h"
#include "platform/packages/minimap.h"
#include "platform/render/cover_pass.h"
#include "platform/render/minimap_pass.h"
#include "platform/render/renderer.h"

namespace te {

namespace {

MapIconShape shape_of(const std::string& name) {
    if (name == "arrow") return MapIconShape::arrow;
    if (name == "square") return MapIconShape::square;
    if (name == "diamond") return MapIconShape::diamond;
    return MapIconShape::dot;
}

// The first enabled map on an active object, as the renderer draws it.
bool minimap_frame(Engine& engine, MinimapFrame& out) {
    Minimap* map = nullptr;
    for (auto* m : engine.scene().all_components<Minimap>())
        if (m->is_active_and_enabled()) {
            map = m;
            break;
        }
    if (!map) return false;
    // The map shows `height` map units across; zoom is map units per metre.
    const float zoom = map->zoom > 0.001f ? map->zoom : 1.0f;
    const float half_units = std::max(1.0f, map->height * 0.5f);
    out.centre = map->center();
    out.heading = map->heading();
    out.half_size = half_units / zoom;
    out.icons.clear();
    for (MinimapIcon* icon : map->icons()) {
        // Where the map package put it: map units east and north of the centre.
        MapIcon& i = out.icons.emplace_back();
        i.position = icon->map_position() / half_units;
        i.heading = icon->map_heading();
        i.color = icon->color;
        i.size = icon->size;
        i.shape = shape_of(icon->icon);
    }
    return true;
}

// Things marked by an icon are shown by their icon, not baked into the ground map.
bool on_ground_map(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent())
        if (o->get_component<MinimapIcon>()) return false;
    return true;
}

}  // namespace

Renderer& scene_renderer(Engine& engine) {
    Renderer& renderer = engine.system<Renderer>();
    if (!renderer.find_pass("minimap")) {
        MinimapSource source;
        source.frame = [&engine](MinimapFrame& f) { return minimap_frame(engine, f); };
        source.on_map = on_ground_map;
        renderer.add_pass(std::make_unique<MinimapPass>(std::move(source)));
    }
    if (!renderer.find_pass("cover")) {
        // find_system: no fader made just to be drawn; a scene that never fades has none.
        renderer.add_pass(std::make_unique<CoverPass>([&engine](Color& colour) {
            const ScreenFader* fader = engine.find_system<ScreenFader>();
            if (!fader) return 0.0f;
            colour = fader->color;
            return fader->opacity();
        }));
    }
    return renderer;
}

}  // namespace te
