#pragma once
// Graphics presets: how much the renderer spends on a frame. Every preset draws the same scene,
// UI and markers; they differ in shadow detail, how far the view reaches, point lights,
// smoothing of edges and particle counts.
#include "platform/services/settings.h"  // GraphicsPreset, its names

namespace te {

// The members' defaults are the medium preset's.
struct GraphicsSettings {
    GraphicsPreset preset = GraphicsPreset::medium;
    int shadow_size = 1536;         // texels a side of the sun's shadow map
    int shadow_taps = 4;            // samples per lit pixel: 1, 4 or 9
    bool planar_shadows = true;     // no map: casters flattened onto the ground instead
    float shadow_distance = 90.0f;  // metres of shadow at most (the scene may ask for less)
    float view_distance = 1500.0f;  // metres; farther objects are not drawn, fog closes first
    int point_lights = 4;           // nearest point lights and flashes that light a pixel
    int samples = 1;                // multisampling of the 3D view (1: none)
    bool smooth_edges = false;      // without multisampling: edges smoothed as the view is copied
    float render_scale = 0.6f;      // of the 3D view's pixels to the window's (the UI: 1)
    float particles = 0.6f;         // share of each burst's particles drawn
    bool emitters = true;           // smoke, dust, exhaust and spray (bursts stay: they read)
    int map_tile_size = 512;        // texels a side of a minimap tile (256 m)
    int cloud_octaves = 3;          // layers of detail in the sky's clouds (0: a clear sky)
    bool clouds_move = true;        // the wind carries them
    bool surface_detail = true;     // textures laid in world space (grass, tarmac)
    bool blend_mip_levels = false;  // textures blend their two nearest sizes (else the nearest)
    bool water_waves = true;        // water's surface moves (else still, still mirroring)
    bool pixel_lighting = true;     // false: lit, toned and mirrored at the vertices, only the
                                    // texture and the fog worked out per pixel

    static GraphicsSettings of(GraphicsPreset preset);
};

}  // namespace te
