#include "platform/window/package_passes.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/scene.h"
#include "platform/packages/fader.h"
#include "platform/packages/minimap.h"
#include "platform/render/cover_pass.h"
#include "platform/render/minimap_pass.h"
#include "platform/render/renderer.h"

namespace te {

namespace {

// The package's shapes as the pass draws them; a ring as a dot, a triangle as an arrow.
MapIconShape shape_of(MinimapShape shape) {
    switch (shape) {
        case MinimapShape::arrow:
        case MinimapShape::triangle:
            return MapIconShape::arrow;
        case MinimapShape::square:
            return MapIconShape::square;
        case MinimapShape::diamond:
            return MapIconShape::diamond;
        case MinimapShape::dot:
        case MinimapShape::ring:
            break;
    }
    return MapIconShape::dot;
}

// Others first, then what keeps in view (the goal), the followed object last, on top.
int layer_of(const MinimapIcon& icon) {
    return icon.marks_target() ? 2 : icon.keep_in_view ? 1 : 0;
}

// The first enabled map on an active object, as the renderer draws it.
bool minimap_frame(Engine& engine, MinimapFrame& out) {
    Minimap* map = nullptr;
    for (auto* m : engine.scene().components<Minimap>())
        if (m->is_active_and_enabled()) {
            map = m;
            break;
        }
    if (!map) return false;
    // The map shows span() metres across; zoom is map units per metre.
    const float zoom = map->zoom > 0.001f ? map->zoom : 1.0f;
    const float half_units = std::max(1.0f, map->half_extent());
    out.centre = map->center();
    out.heading = map->heading();
    out.half_size = half_units / zoom;
    out.icons.clear();
    static thread_local std::vector<MinimapIcon*> icons;  // kept: no allocation a frame
    icons.clear();
    for (MinimapIcon* icon : map->icons())
        icons.push_back(icon);
    stable_sort_few(icons.begin(), icons.end(), [](const MinimapIcon* a, const MinimapIcon* b) {
        return layer_of(*a) < layer_of(*b);
    });
    for (const MinimapIcon* icon : icons) {
        if (icon->off_map()) continue;
        // Where the map package put it (held on the edge for a goal beyond it): map units east
        // and north of the centre; drawn in the map's own look for the followed object.
        MapIcon& i = out.icons.emplace_back();
        i.position = icon->shown_position() / half_units;
        i.heading = icon->map_heading();
        i.color = icon->shown_color();
        i.size = icon->shown_size();
        i.shape = shape_of(icon->shown_shape());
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
