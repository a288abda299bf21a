/*
 * Turns a preset into a full set of renderer settings. Each case writes over the struct's member
 * defaults, so a field a case does not name keeps its default: emitters, for one, are set only by
 * low, which turns them off. Changing a default therefore changes the presets that leave that
 * field out.
 */
#include "platform/render/graphics.h"

namespace te {

GraphicsSettings GraphicsSettings::of(GraphicsPreset preset) {
    GraphicsSettings s;
    s.preset = preset;
    switch (preset) {
        case GraphicsPreset::low:
            s.shadow_size = 1024;
            s.shadow_taps = 1;
            s.planar_shadows = true;
            s.shadow_distance = 60;
            s.view_distance = 800;
            s.point_lights = 2;
            s.samples = 1;
            s.render_scale = 0.5f;
            s.particles = 0.35f;
            s.emitters = false;
            s.map_tile_size = 256;
            s.cloud_octaves = 2;
            s.clouds_move = false;
            s.water_waves = false;
            s.surface_detail = false;
            s.pixel_lighting = false;
            break;
        case GraphicsPreset::medium:
            s.shadow_size = 1536;
            s.shadow_taps = 4;
            s.planar_shadows = true;
            s.shadow_distance = 90;
            s.view_distance = 1500;
            s.point_lights = 4;
            s.samples = 1;
            s.smooth_edges = true;  // multisampling costs too much on software GL
            s.render_scale = 0.5f;
            s.particles = 0.6f;
            s.map_tile_size = 512;
            s.cloud_octaves = 3;
            s.clouds_move = true;
            s.water_waves = true;
            break;
        case GraphicsPreset::high:
            s.shadow_size = 2048;
            s.shadow_taps = 9;
            s.shadow_distance = 120;
            // Far enough that distance alone drops nothing in practice, yet finite, so sums with
            // it stay finite.
            s.view_distance = 1e9f;
            s.point_lights = 8;
            s.samples = 4;
            s.render_scale = 1.0f;
            s.blend_mip_levels = true;
            s.particles = 1.0f;
            s.map_tile_size = 512;
            s.cloud_octaves = 4;
            s.clouds_move = true;
            s.water_waves = true;
            break;
    }
    // A value outside the three cases arrives here with the defaults and that value recorded as
    // its preset.
    return s;
}

}  // namespace te
