#pragma once
// The renderer's GLSL sources.
#include <string>

namespace te::shaders {

// What the mesh and sky programs share: colour handling, and the haze the sky fades into at
// the horizon; fog fades toward the sky's colour in the same direction, so far objects melt
// into the sky behind them. Colours arrive as authored (sRGB); light adds up in linear terms; each
// pixel leaves tone-mapped and sRGB-encoded, so the target holds what the screen shows (the UI,
// drawn after, keeps its colours). Put between the version line and a fragment shader's own text.
inline constexpr const char* kLook = R"(
uniform vec3 u_sun_direction;  // the way the light travels
uniform vec3 u_sun_color;      // linear
uniform float u_sun_glow;      // 0 without a sun
uniform vec3 u_haze;           // linear: the horizon's colour, which the fog fades into
uniform vec3 u_sky_top;        // linear
// Unchanged up to the knee, then a soft shoulder toward white: bright sunlit faces keep their
// shading instead of clipping flat. The encoding t^(1/2.2) is made of t^(1/2), t^(1/4), t^(1/8)
// and t, within 0.15 of an 8-bit step over [0, 1]: software GL works a pow out as a logarithm
// and an exponential per channel, several times the cost of three square roots.
vec3 to_display(vec3 c) {
    const float knee = 0.62;
    vec3 over = max(c - knee, vec3(0.0));
    vec3 t = max(min(c, vec3(knee)) + (1.0 - knee) * (vec3(1.0) - exp(-over / (1.0 - knee))),
                 vec3(0.0));
    vec3 s1 = sqrt(t), s2 = sqrt(s1), s3 = sqrt(s2);
    return 0.92065036 * s1 + 0.15326250 * s2 - 0.02964525 * s3 - 0.04482532 * t;
}
// The horizon seen along `ray`: the haze, brighter toward the sun.
vec3 haze(vec3 ray) {
    float s = max(dot(ray, -u_sun_direction), 0.0);
    float s2 = s * s, s4 = s2 * s2;
    return u_haze + u_sun_color * u_sun_glow * (0.10 * s4 + 0.30 * s4 * s4 * s4 * s4);
}
// The sky's gradient along `ray` (no sun disc, no clouds): reflections and the sky itself.
vec3 sky_gradient(vec3 ray) {
    float up = clamp(ray.y, 0.0, 1.0);
    return mix(haze(ray), u_sky_top, sqrt(up) * (1.0 - 0.25 * up));
}
)";

// Meshes are drawn instanced: each instance brings its placement, normal matrix, colour and
// emission (both linear already, like the vertex colours), so many copies of one model go in
// one call. Built per preset (see `vertex` and `fragment`): SHADOW_MAP reads the sun's map,
// WAVES moves the water, POINT_LIGHTS is the most point lights a pixel adds up. The fragment
// shader is built once more for each kind of run: TEXTURE reads a texture, WATER mirrors the
// sky. Software GL pays for the code of a branch not taken, and for every turn of the point
// lights' loop (unrolled) whether a light is there or not: a program without what the run
// or the frame lacks is that much cheaper per pixel.
inline constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec3 a_color;
layout(location = 4) in mat4 i_model;
layout(location = 8) in mat3 i_normal;
layout(location = 11) in vec4 i_color;
layout(location = 12) in vec3 i_emission;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
flat out vec3 v_emission;  // an instance's own: nothing to interpolate
#ifdef SHADOW_MAP
uniform mat4 u_light_matrix;
out vec4 v_light;
#endif
void main() {
    vec4 world = i_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = i_normal * a_normal;
    v_uv = a_uv;
    v_color = i_color * vec4(a_color, 1.0);
    v_emission = i_emission;
#ifdef SHADOW_MAP
    v_light = u_light_matrix * world;
#endif
    gl_Position = u_view_proj * world;
}
)";

// The mesh programs' own uniforms, declared alike in every stage that reads them (see `mesh`).
inline constexpr const char* kMeshUniforms = R"(
uniform sampler2D u_texture;  // sRGB: read back linear
uniform bool u_has_texture;
uniform float u_world_uv;  // 1 / metres a repeat covers in world space; 0: the mesh's UVs
uniform bool u_two_sided;
uniform bool u_has_sun;
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
uniform vec3 u_camera_position;
uniform bool u_fog;
uniform vec2 u_fog_range;
uniform int u_point_count;  // at most POINT_LIGHTS
uniform vec4 u_point_position[8];  // xyz, range
uniform vec3 u_point_color[8];
uniform bool u_water;  // this run is water: its top mirrors the sky
)";

inline constexpr const char* kMeshFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
flat in vec3 v_emission;
out vec4 o_color;

#ifdef SHADOW_MAP
in vec4 v_light;
uniform sampler2DShadow u_shadow_map;
uniform bool u_shadows;
uniform float u_shadow_texel;
uniform int u_shadow_taps;  // 1, 4 or 9
uniform vec2 u_shadow_fade;  // metres from the camera where shadows begin and end fading

float sun_visibility(float n_dot_l) {
    vec3 p = v_light.xyz / v_light.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = mix(0.0025, 0.0006, n_dot_l);
    float z = p.z - bias;
    float lit;
    if (u_shadow_taps <= 1) {
        lit = texture(u_shadow_map, vec3(p.xy, z));
    } else if (u_shadow_taps <= 4) {
        // Four filtered taps half a texel apart: a soft edge three texels wide.
        float h = 0.5 * u_shadow_texel;
        lit = 0.25 * (texture(u_shadow_map, vec3(p.xy + vec2(-h, -h), z)) +
                      texture(u_shadow_map, vec3(p.xy + vec2(h, -h), z)) +
                      texture(u_shadow_map, vec3(p.xy + vec2(-h, h), z)) +
                      texture(u_shadow_map, vec3(p.xy + vec2(h, h), z)));
    } else {
        // Nine filtered taps, weighted as a tent: the texels' steps blur into a smooth edge.
        lit = 0.0;
        float total = 0.0;
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y) {
                float w = (2.0 - abs(float(x))) * (2.0 - abs(float(y)));
                vec2 o = vec2(x, y) * 1.25 * u_shadow_texel;
                lit += w * texture(u_shadow_map, vec3(p.xy + o, z));
                total += w;
            }
        lit /= total;
    }
    // Shadows thin out before the map's reach ends, along the view and at the map's rim, so
    // no line shows where they stop.
    vec2 rim = min(p.xy, 1.0 - p.xy);
    float edge = smoothstep(0.0, 0.06, min(rim.x, rim.y));
    float reach = 1.0 - smoothstep(u_shadow_fade.x, u_shadow_fade.y,
                                   distance(v_world, u_camera_position));
    return mix(1.0, lit, edge * reach);
}
#endif

// The tilt of the water's surface: a few travelling waves of different lengths and headings.
#ifdef WAVES
uniform float u_wave_time;  // seconds
vec3 water_normal() {
    vec2 p = v_world.xz, slope = vec2(0.0);
    const vec4 w[4] = vec4[4](vec4(0.80, 0.60, 0.9, 0.07), vec4(-0.45, 0.89, 1.7, 0.05),
                              vec4(0.97, -0.24, 3.1, 0.035), vec4(-0.71, -0.71, 5.3, 0.025));
    for (int i = 0; i < 4; ++i) {
        float k = w[i].z;  // waves a metre: 2 pi / length
        slope += w[i].xy * (w[i].w * cos(dot(w[i].xy, p) * k + u_wave_time * sqrt(9.8 * k)));
    }
    // Calmer far away, where the waves would be smaller than a pixel and only shimmer.
    slope *= 1.0 - 0.85 * smoothstep(20.0, 160.0, distance(v_world, u_camera_position));
    return normalize(vec3(-slope.x, 1.0, -slope.y));
}
#else
vec3 water_normal() { return vec3(0.0, 1.0, 0.0); }
#endif

void main() {
    vec3 n = normalize(v_normal);
    if (u_two_sided && !gl_FrontFacing) n = -n;
#ifdef WATER
    bool water_top = u_water && n.y > 0.5;
    if (water_top) n = water_normal();
#endif
    vec4 base = v_color;
#ifdef TEXTURE
    if (u_has_texture) {
        vec2 uv = v_uv;
        if (u_world_uv > 0.0) {
            vec3 a = abs(n);
            uv = (a.y >= max(a.x, a.z) ? v_world.xz : a.x >= a.z ? v_world.zy : v_world.xy) *
                 u_world_uv;
        }
        base *= texture(u_texture, uv);
    }
#endif
    vec3 light = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
    if (u_has_sun) {
        float n_dot_l = max(dot(n, -u_sun_direction), 0.0);
#ifdef SHADOW_MAP
        if (u_shadows && n_dot_l > 0.0) n_dot_l *= sun_visibility(n_dot_l);
#endif
        light += u_sun_color * n_dot_l;
    }
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        if (i >= u_point_count) break;
        vec3 d = u_point_position[i].xyz - v_world;
        float dist = max(length(d), 0.001);
        float fall = clamp(1.0 - dist / u_point_position[i].w, 0.0, 1.0);
        light += u_point_color[i] * fall * fall * max(dot(n, d / dist), 0.0);
    }
    vec3 c = base.rgb * light + v_emission;
#ifdef WATER
    if (water_top) {
        // Seen from above it shows its own colour; toward the horizon the sky it mirrors
        // (Schlick's fresnel), with the sun's glint on the waves.
        vec3 eye = normalize(v_world - u_camera_position);
        float facing = clamp(dot(-eye, n), 0.0, 1.0);
        float fresnel = 0.03 + 0.97 * pow(1.0 - facing, 5.0);
        vec3 r = reflect(eye, n);
        r.y = abs(r.y);
        float glint = pow(max(dot(r, -u_sun_direction), 0.0), 180.0);
        c = mix(c * 0.8, sky_gradient(r), fresnel) +
            u_sun_color * glint * 3.0 * (u_has_sun ? 1.0 : 0.0);
    }
#endif
    if (u_fog) {
        vec3 to_eye = v_world - u_camera_position;
        float dist = max(length(to_eye), 0.001);
        float f = clamp((dist - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 0.001), 0.0,
                        1.0);
        c = mix(c, sky_gradient(to_eye / dist), f);  // the sky right behind it
    }
    o_color = vec4(to_display(c), base.a);
}
)";

// The lowest preset's mesh programs: light and the tone curve are worked out at the vertices
// (exact on flat faces, where most of the world is; a point light's pool shows only at the
// vertices it reaches), leaving the texture, the fog and the water's mirror to each pixel.
// The fragment shader is built for what a run needs: TEXTURE reads a texture, WATER mirrors
// the sky, FOG fades toward it (left out for runs wholly nearer than the fog begins, which
// is most of them); software GL pays for a branch not taken. The vertex shader is put
// together like a fragment shader (see `mesh`): it needs the look's functions.
inline constexpr const char* kVertexLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec3 a_color;
layout(location = 4) in mat4 i_model;
layout(location = 8) in mat3 i_normal;
layout(location = 11) in vec4 i_color;
layout(location = 12) in vec3 i_emission;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec2 v_uv;
out vec3 v_front;  // as the screen shows it, before the texture
out vec3 v_back;   // the same for the back of a two-sided face
out float v_alpha;
out float v_water;  // 1 on the top of water
// The sky behind this vertex as the screen shows it, squared, over the same in linear terms:
// times the sky's linear colour behind a pixel, that colour as the screen shows it, squared
// (the tone curve's slope near enough by a square root, for a ratio near one).
out vec3 v_fog;

vec3 lit(vec3 n, vec3 world, vec3 base, vec3 emission) {
    vec3 light = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
    if (u_has_sun) light += u_sun_color * max(dot(n, -u_sun_direction), 0.0);
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        if (i >= u_point_count) break;
        vec3 d = u_point_position[i].xyz - world;
        float dist = max(length(d), 0.001);
        float fall = clamp(1.0 - dist / u_point_position[i].w, 0.0, 1.0);
        light += u_point_color[i] * fall * fall * max(dot(n, d / dist), 0.0);
    }
    return to_display(base * light + emission);
}

void main() {
    vec4 world = i_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    vec3 n = normalize(i_normal * a_normal);
    v_uv = a_uv;
    if (u_world_uv > 0.0) {
        vec3 a = abs(n);
        v_uv = (a.y >= max(a.x, a.z) ? world.xz : a.x >= a.z ? world.zy : world.xy) * u_world_uv;
    }
    vec4 base = i_color * vec4(a_color, 1.0);
    v_alpha = base.a;
    v_front = lit(n, world.xyz, base.rgb, i_emission);
    v_back = u_two_sided ? lit(-n, world.xyz, base.rgb, i_emission) : v_front;
    v_water = u_water && n.y > 0.5 ? 1.0 : 0.0;
    vec3 sky = sky_gradient(normalize(world.xyz - u_camera_position));
    vec3 shown = to_display(sky);
    v_fog = u_fog ? shown * shown / max(sky, vec3(1e-4)) : vec3(0.0);
    gl_Position = u_view_proj * world;
}
)";

inline constexpr const char* kVertexLitFragment = R"(
in vec3 v_world;
in vec2 v_uv;
in vec3 v_front;
in vec3 v_back;
in float v_alpha;
in float v_water;
in vec3 v_fog;
out vec4 o_color;
void main() {
    vec3 c = (u_two_sided && !gl_FrontFacing) ? v_back : v_front;
    float a = v_alpha;
#ifdef WATER
    if (u_water && v_water > 0.5) {
        // Still water, per pixel (a pool is one wide quad): its own colour seen from above,
        // the sky it mirrors toward the horizon (Schlick's fresnel), the sun's glint.
        vec3 eye = normalize(v_world - u_camera_position);
        float fresnel = 0.03 + 0.97 * pow(1.0 - clamp(-eye.y, 0.0, 1.0), 5.0);
        vec3 r = vec3(eye.x, abs(eye.y), eye.z);
        float glint = pow(max(dot(r, -u_sun_direction), 0.0), 180.0);
        c = to_display(mix(pow(c, vec3(2.2)) * 0.8, sky_gradient(r), fresnel) +
                       u_sun_color * glint * 3.0 * (u_has_sun ? 1.0 : 0.0));
    }
#endif
#ifdef TEXTURE
    if (u_has_texture) {
        // Multiplied as the screen shows it: a gamma of 2 for the sRGB curve is near enough.
        vec4 t = texture(u_texture, v_uv);
        c *= sqrt(t.rgb);
        a *= t.a;
    }
#endif
#ifdef FOG
    if (u_fog) {
        // Toward the sky right behind: its colour at the vertices, as the screen shows it,
        // scaled by how much brighter the sky is here (see v_fog). Blended in linear terms as
        // the other presets do, with a gamma of 2.
        vec3 to_eye = v_world - u_camera_position;
        float dist = max(length(to_eye), 0.001);
        float f = clamp((dist - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 0.001), 0.0,
                        1.0);
        c = sqrt(mix(c * c, v_fog * sky_gradient(to_eye / dist), f));
    }
#endif
    o_color = vec4(c, a);
}
)";

inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 4) in mat4 i_model;
uniform mat4 u_view_proj;
void main() { gl_Position = u_view_proj * i_model * vec4(a_position, 1.0); }
)";

inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// One colour, already as the screen shows it, fading out with the distance from the camera
// (flattened shadows): none of the mesh program's lighting per pixel.
inline constexpr const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 4) in mat4 i_model;
uniform mat4 u_view_proj;
out vec3 v_world;
void main() {
    vec4 world = i_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    gl_Position = u_view_proj * world;
}
)";

inline constexpr const char* kFlatFragment = R"(#version 330 core
in vec3 v_world;
uniform vec4 u_colour;
uniform vec3 u_camera_position;
uniform vec2 u_fade;  // metres from the camera where it begins and ends fading
out vec4 o_color;
void main() {
    float d = distance(v_world, u_camera_position);
    o_color = vec4(u_colour.rgb, u_colour.a * (1.0 - smoothstep(u_fade.x, u_fade.y, d)));
}
)";

// A full-screen triangle at the far depth, drawn after the opaque meshes so only the pixels
// they left are shaded: the gradient from the haze at the horizon to the top, the sun's disc
// and glow, and clouds drifting on a plane high above (u_cloud_octaves 0: none).
// The way through each pixel is worked out at the corners: a point on a plane of constant
// depth, less the camera scaled by its w, moves linearly across the screen, so interpolated it
// gives every pixel its own way (normalised there) without a matrix per pixel.
inline constexpr const char* kSkyVertex = R"(#version 330 core
uniform float u_far_depth;
uniform mat4 u_inverse_view_proj;
uniform vec3 u_camera_position;
out vec3 v_ray;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = u_inverse_view_proj * vec4(p, 0.5, 1.0);
    v_ray = (far.xyz - u_camera_position * far.w) * sign(far.w);
    gl_Position = vec4(p, u_far_depth, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec3 v_ray;
uniform vec3 u_below;  // linear
uniform int u_cloud_octaves;
uniform vec2 u_cloud_offset;  // how far the wind has carried them
out vec4 o_color;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float value_noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

void main() {
    vec3 ray = normalize(v_ray);
    vec3 c;
    // (The haze once: software GL runs both sides of the branch.)
    vec3 h = haze(ray);
    if (ray.y >= 0.0) {
        float up = clamp(ray.y, 0.0, 1.0);
        c = mix(h, u_sky_top, sqrt(up) * (1.0 - 0.25 * up));  // sky_gradient(ray)
        float s = max(dot(ray, -u_sun_direction), 0.0);
        c += u_sun_color * u_sun_glow * 6.0 * smoothstep(0.99955, 0.99985, s);
        if (u_cloud_octaves > 0) {
            // Seen on a plane above: they crowd together toward the horizon and fade into it.
            vec2 p = ray.xz / (ray.y + 0.1) * 1.4 + u_cloud_offset;
            float n = 0.0, amp = 0.55, total = 0.0;
            for (int o = 0; o < 4; ++o) {
                if (o >= u_cloud_octaves) break;
                n += amp * value_noise(p);
                total += amp;
                p = p * 2.03 + vec2(1.7, 9.2);
                amp *= 0.5;
            }
            n /= total;
            float cover = smoothstep(0.52, 0.78, n) * smoothstep(0.02, 0.25, ray.y);
            vec3 lit = u_sun_color * u_sun_glow * 0.55 + u_sky_top * 0.6 + u_haze * 0.35;
            vec3 cloud = mix(lit, u_haze * 0.9, smoothstep(0.7, 0.95, n) * 0.5);
            c = mix(c, cloud, cover * 0.85);
        }
    } else {
        // The haze reaches a little below the horizon, where fogged ground meets it.
        c = mix(h, u_below, clamp(-ray.y * 4.0 - 0.1, 0.0, 1.0));
    }
    o_color = vec4(to_display(c), 1.0);
}
)";

// Screen-space quads (fader, minimap, icons) and camera-facing particles share one shape:
// position already in clip space, a colour and texture coordinates.
inline constexpr const char* kQuadVertex = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_view_proj * a_position;
}
)";

inline constexpr const char* kQuadFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_shape;  // 0 textured, 1 soft disc, 2 hard disc
out vec4 o_color;
void main() {
    vec4 c = v_color;
    if (u_shape == 0) {
        c *= texture(u_texture, v_uv);
    } else {
        float r = length(v_uv * 2.0 - 1.0);
        if (u_shape == 1) c.a *= clamp(1.0 - r, 0.0, 1.0) * clamp(1.0 - r, 0.0, 1.0) * 1.6;
        else if (r > 1.0) discard;
    }
    o_color = c;
}
)";

// A fragment shader with `defines` and the shared look before its own text.
inline std::string fragment(const char* own, const std::string& defines = {}) {
    return "#version 330 core\n" + defines + kLook + own;
}
// A mesh program's stage put together like a fragment shader, with the mesh uniforms as well.
inline std::string mesh(const char* own, const std::string& defines = {}) {
    return "#version 330 core\n" + defines + kLook + kMeshUniforms + own;
}
// A vertex shader (with its version line) with `defines` after that line.
inline std::string vertex(const std::string& source, const std::string& defines) {
    const std::size_t line = source.find('\n') + 1;
    return source.substr(0, line) + defines + source.substr(line);
}

// The view copied to the window with its edges smoothed: where the brightness changes across
// a pixel, it is blended with its neighbours along the edge (after FXAA's console variant).
inline constexpr const char* kSmoothVertex = R"(#version 330 core
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_uv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Edges found by the luma of the four diagonal neighbours, read as they are (texel fetches
// cost software GL far less than filtered reads), then blended along the edge with filtered
// reads. Software GL runs the blend for every pixel, edge or not, so where the target has a
// stencil the work is split in two draws (see `smooth`): FIND copies the pixels without an
// edge and leaves out the others (their stencil stays 0), BLEND draws only those.
inline constexpr const char* kSmoothFragment = R"(
in vec2 v_uv;
uniform sampler2D u_scene;
uniform vec2 u_texel;  // of the view's picture
out vec4 o_color;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(u_scene, 0) - 1;
    ivec2 lo_p = max(p - 1, ivec2(0)), hi_p = min(p + 1, last);
    vec3 m = texelFetch(u_scene, p, 0).rgb;
    float lnw = luma(texelFetch(u_scene, ivec2(lo_p.x, lo_p.y), 0).rgb);
    float lne = luma(texelFetch(u_scene, ivec2(hi_p.x, lo_p.y), 0).rgb);
    float lsw = luma(texelFetch(u_scene, ivec2(lo_p.x, hi_p.y), 0).rgb);
    float lse = luma(texelFetch(u_scene, ivec2(hi_p.x, hi_p.y), 0).rgb);
    float lm = luma(m);
    float lo = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
#ifdef FIND
    if (hi - lo >= max(0.05, hi * 0.125)) discard;
    o_color = vec4(m, 1.0);
#else
#ifndef BLEND
    if (hi - lo < max(0.05, hi * 0.125)) {
        o_color = vec4(m, 1.0);
        return;
    }
#endif
    vec2 dir = vec2((lsw + lse) - (lnw + lne), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * u_texel;
    vec3 a = 0.5 * (texture(u_scene, v_uv - dir * (1.0 / 6.0)).rgb +
                    texture(u_scene, v_uv + dir * (1.0 / 6.0)).rgb);
    vec3 b = 0.5 * a + 0.25 * (texture(u_scene, v_uv - dir * 0.5).rgb +
                               texture(u_scene, v_uv + dir * 0.5).rgb);
    float lb = luma(b);
    o_color = vec4((lb < lo || lb > hi) ? a : b, 1.0);
#endif
}
)";

// The smoothing's fragment shader: `pass` "" (whole), "FIND" or "BLEND".
inline std::string smooth(const std::string& pass) {
    return "#version 330 core\n" + (pass.empty() ? "" : "#define " + pass + "\n") + kSmoothFragment;
}

}  // namespace te::shaders
