/*
 * Turns the scene's mesh renderers into batched GL draws and owns the programs, buffers and
 * textures they use. For each frame collect() rebuilds items_, and cull() then picks indices into
 * that list for a view. set_lighting() uploads a view's uniforms and also remembers its camera,
 * matrix, fog start and program set, so it has to run before draw_lit(), draw_flat() and
 * warm_point_lights(). The lit, flat and depth draws all end in draw_runs(), which makes one
 * instanced call per stretch of like neighbours. Meshes and textures are uploaded on first use and
 * kept until destruction, while sky, quads and smoothing draw through their own small programs.
 */
#include "platform/render/render_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/camera.h"
#include "platform/core/effects.h"
#include "platform/core/graphics_context.h"
#include "platform/core/lighting.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/render/shaders.h"

namespace te {

namespace {

// Alpha is dropped here; draw_runs reads the opacity from the material's colour itself.
Vec3 rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

// Authored colours are sRGB; the shaders add light up in linear terms.
Vec3 linear(const Vec3& c) {
    // Negative channels are raised to 0 first, since a fractional power of a negative number is
    // NaN. A plain 2.2 power stands for the sRGB curve: 0.5 becomes about 0.218.
    return glm::pow(glm::max(c, Vec3(0)), Vec3(2.2f));
}

}  // namespace

// The shaders' tone curve and encoding (to_display), for colours worked out here.
Vec3 display_colour(const Vec3& c) {
    // Up to the knee a channel passes unchanged; what lies above is squeezed exponentially toward
    // 1. A linear 1.0 is 0.38 over, so it becomes 0.62 + 0.38 * (1 - 1/e), about 0.86.
    constexpr float knee = 0.62f;
    const Vec3 over = glm::max(c - knee, Vec3(0));
    const Vec3 t = glm::max(
        glm::min(c, Vec3(knee)) + (1 - knee) * (Vec3(1) - glm::exp(-over / (1 - knee))), Vec3(0));
    // The encoding is a weighted sum of the square, fourth and eighth roots and the value itself,
    // so three square roots do the work of a power. 0 stays 0 and 1 comes out at about 0.9994.
    const Vec3 s1 = glm::sqrt(t), s2 = glm::sqrt(s1), s3 = glm::sqrt(s2);
    return 0.92065036f * s1 + 0.15326250f * s2 - 0.02964525f * s3 - 0.04482532f * t;
}

namespace {

// GLM stores columns, m[column][row], so a row has to be gathered across the four of them.
Vec4 row(const Mat4& m, int i) {
    return {m[0][i], m[1][i], m[2][i], m[3][i]};
}

// The world box of a model box under a placement.
void world_box(const Mat4& m, const Vec3& centre, const Vec3& half, Vec3& out_centre,
               Vec3& out_half) {
    // The centre moves as a point. Each model axis then adds the absolute value of its column
    // times its half size, giving the smallest world-aligned box around the turned one: halves (2,
    // 1, 1) turned 45 degrees about y reach about 2.12 along x.
    out_centre = Vec3(m * Vec4(centre, 1));
    const glm::mat3 a(m);
    // The sum starts from zero before `half` is read, so out_half must not be the same variable as
    // `half`.
    out_half = Vec3(0);
    for (int c = 0; c < 3; ++c)
        out_half += glm::abs(a[c]) * half[c];
}

// Starts at the object itself and climbs through its parents, so a part hung anywhere below a
// rigid body counts as carried by it.
bool under_body(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->parent())
        if (o->get_component<RigidBody>()) return true;
    return false;
}

}  // namespace

// A point is in view when its clip coordinates satisfy -w <= x <= w and so on; each inequality is
// a sum or difference of matrix rows, giving planes whose normals point inward. With a 0..1 depth
// range the lower z bound is 0 rather than -w, hence row 2 alone. Reversed depth merely swaps
// which of the last two is near and which is far.
Frustum Frustum::of(const Mat4& vp, bool zero_to_one) {
    Frustum f;
    const Vec4 r0 = row(vp, 0), r1 = row(vp, 1), r2 = row(vp, 2), r3 = row(vp, 3);
    f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, zero_to_one ? r2 : r3 + r2, r3 - r2};
    for (Vec4& p : f.planes) {
        const float len = glm::length(Vec3(p));
        // Scaled to a unit normal, so that w is a distance; a plane without a normal is left as it
        // is rather than divided by zero.
        if (len > 0) p /= len;
    }
    return f;
}

// Rejects a box only when it lies wholly behind one plane. The test errs toward drawing: a box
// beyond a corner of the frustum can be outside and still pass.
bool Frustum::sees(const Vec3& centre, const Vec3& half) const {
    for (const Vec4& p : planes) {
        const Vec3 n(p);
        // How far the box extends along the normal. For a plane x = 0 facing +x and a half width
        // of 2, a centre at -1.5 still passes while one at -2.5 is rejected.
        const float reach = glm::dot(half, glm::abs(n));
        if (glm::dot(n, centre) + p.w < -reach) return false;
    }
    return true;
}

// Our world is left-handed (forward +z); GL's eye space looks down -z. Mirroring z on the way
// into eye space turns one into the other, which also flips the winding (hence GL_CW fronts).
View make_view(const Vec3& position, const Quat& rotation, const Mat4& proj, float near_clip,
               float far_clip, bool zero_to_one) {
    View v;
    v.position = position;
    v.forward = rotation * kForward;
    const Mat4 world = glm::translate(Mat4(1), position) * glm::mat4_cast(rotation);
    v.view = glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(world);
    v.proj = proj;
    v.view_proj = proj * v.view;
    v.near_clip = near_clip;
    v.far_clip = far_clip;
    // The depth range given here has to be the one `proj` was built for, or the near and far
    // planes come out wrong.
    v.frustum = Frustum::of(v.view_proj, zero_to_one);
    return v;
}

// Needs a current GL context with its functions loaded, as the whole body calls GL. The depth
// convention is settled first because the sky's far depth and later projections depend on it.
RenderContext::RenderContext(Engine& e) : engine(e), assets(e.config().content_dir) {
    // Reversed depth (near at 1, far at 0 in a float buffer) keeps a 5..2500 m range free of
    // z-fighting; without clip control the plain range still suits 24 bits at such ratios.
    zero_to_one = GLEW_ARB_clip_control || GLEW_VERSION_4_5;
    // With the usual -1..1 clip range the mapping to 0..1 would throw away the float precision
    // near 0 that reversed depth lives on.
    if (zero_to_one) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    software_ = software_renderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    depth_program_ = GlProgram(shaders::kDepthVertex, shaders::kDepthFragment, "depth");
    sky_program_ =
        GlProgram(shaders::kSkyVertex, shaders::fragment(shaders::kSkyFragment).c_str(), "sky");
    quad_program_ = GlProgram(shaders::kQuadVertex, shaders::kQuadFragment, "quad");
    const char* const smooth_passes[3] = {"", "FIND", "BLEND"};
    // The position in this array is the number draw_smoothed gets from its SmoothPass, so the
    // defines above must stay in that enum's order.
    for (std::size_t i = 0; i < smooth_programs_.size(); ++i) {
        GlProgram& p = smooth_programs_[i];
        p = GlProgram(shaders::kSmoothVertex, shaders::smooth(smooth_passes[i]).c_str(), "smooth");
        smooth_texel_[i] = p.uniform("u_texel");
        // glUniform writes to the program in use, so the program is bound before its sampler is
        // set.
        p.use();
        glUniform1i(p.uniform("u_scene"), 0);
    }
    flat_program_ = GlProgram(shaders::kFlatVertex, shaders::kFlatFragment, "flat");
    flat_u_.view_proj = flat_program_.uniform("u_view_proj");
    flat_u_.colour = flat_program_.uniform("u_colour");
    flat_u_.camera = flat_program_.uniform("u_camera_position");
    flat_u_.fade = flat_program_.uniform("u_fade");
    // A first build with the settings as they stand. collect() asks again each time, and an
    // unchanged preset returns early.
    build_mesh_program();
    GlProgram& sky = sky_program_;
    sky_u_.inverse = sky.uniform("u_inverse_view_proj");
    sky_u_.camera = sky.uniform("u_camera_position");
    sky_u_.top = sky.uniform("u_sky_top");
    sky_u_.haze = sky.uniform("u_haze");
    sky_u_.below = sky.uniform("u_below");
    sky_u_.sun_direction = sky.uniform("u_sun_direction");
    sky_u_.sun_color = sky.uniform("u_sun_color");
    sky_u_.sun_glow = sky.uniform("u_sun_glow");
    sky_u_.cloud_octaves = sky.uniform("u_cloud_octaves");
    sky_u_.cloud_offset = sky.uniform("u_cloud_offset");
    sky_program_.use();
    // The sky is drawn at exactly the cleared depth, 0 when reversed and 1 otherwise, which the
    // or-equal test in draw_sky lets through.
    glUniform1f(sky_program_.uniform("u_far_depth"), zero_to_one ? 0.0f : 1.0f);
    depth_view_proj_ = depth_program_.uniform("u_view_proj");
    quad_view_proj_ = quad_program_.uniform("u_view_proj");
    quad_shape_ = quad_program_.uniform("u_shape");
    quad_program_.use();
    glUniform1i(quad_program_.uniform("u_texture"), 0);

    // One white texel, bound by draw_runs and draw_quads when there is no texture, so the sampler
    // still has something complete to read.
    glGenTextures(1, &white_texture_);
    glBindTexture(GL_TEXTURE_2D, white_texture_);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter wants mipmaps; without this a texture with a single level
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // What the shadow sampler reads while no shadow map is drawn: a lit depth texture. WebGL
    // refuses a draw whose shadow sampler meets a colour texture, the default one included.
    glGenTextures(1, &no_shadow_texture_);
    glBindTexture(GL_TEXTURE_2D, no_shadow_texture_);
    // Compared with GL_LEQUAL against a stored 1.0, a reference depth anywhere in 0..1 passes,
    // which is what makes this texture read as lit.
    const float far_depth = 1.0f;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 &far_depth);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The shadow sampler's unit holds it from the start: passes that draw lit before any view
    // (the minimap's tiles) find a depth texture there too.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, no_shadow_texture_);
    glActiveTexture(GL_TEXTURE0);

    // The sky and smoothing draws read no vertex arrays, yet core GL still demands that a vertex
    // array object be bound.
    glGenVertexArrays(1, &empty_vao_);
    glGenBuffers(1, &instance_vbo_);
    glGenVertexArrays(1, &quad_vao_);
    glGenBuffers(1, &quad_vbo_);
    // The vertex array records the buffer and layout once. draw_quads later replaces the contents
    // of this same buffer, so the pointers stay valid and need no repeat.
    glBindVertexArray(quad_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<void*>(offsetof(QuadVertex, color)));
    glBindVertexArray(0);
}

// The mesh program is built for the preset: what it leaves out (the shadow map's lookups,
// moving water, point lights past the preset's count) costs nothing per pixel, where a switch
// by uniform would still be paid for on software GL.
void RenderContext::build_mesh_program() {
    MeshVariant want;
    want.shadow_map = !settings.planar_shadows && settings.shadow_size > 0;
    want.waves = settings.water_waves;
    // Held within the size of the uniform arrays, whatever the preset asks for.
    want.point_lights = std::clamp(settings.point_lights, 0, MeshUniforms::kMaxPoints);
    want.per_vertex = !settings.pixel_lighting;
    if (want.per_vertex) want.shadow_map = want.waves = false;  // neither is drawn per vertex
    // The water program of set 1 is made on both paths below, so its presence tells that a build
    // has taken place.
    if (mesh_programs_[1][kWater].program.id() && want == mesh_variant_) return;
    mesh_variant_ = want;
    // Fresh programs have not drawn anything yet, so the record of warmed runs starts over with
    // them.
    warm_.clear();
    // Emptied before the rebuild, because a variant may leave some slots unmade. program_for and
    // set_lighting take a non-zero id to mean the slot is usable, and a leftover program would
    // pass for a current one.
    for (auto& set : mesh_programs_)
        for (MeshProgram& p : set)
            p = {};
    for (MeshProgram& p : clear_air_)
        p = {};
    auto make_into = [](MeshProgram& p, const std::string& vertex, const std::string& fragment,
                        const char* name) {
        p.program = GlProgram(vertex.c_str(), fragment.c_str(), name);
        p.u = locate_mesh_uniforms(p.program);
    };
    auto make = [&](int lights, Surface surface, const std::string& vertex,
                    const std::string& fragment, const char* name) {
        make_into(mesh_programs_[static_cast<std::size_t>(lights)][surface], vertex, fragment,
                  name);
    };
    std::string defines;
    if (want.shadow_map) defines += "#define SHADOW_MAP\n";
    if (want.waves) defines += "#define WAVES\n";
    // Per-vertex lighting fills set 1 alone and adds a fogless twin for each surface. Set 0 stays
    // empty, so set_lighting keeps lights_ at 1 under this variant.
    if (want.per_vertex) {
        defines += "#define POINT_LIGHTS " + std::to_string(want.point_lights) + "\n";
        const std::string vertex = shaders::mesh(shaders::kVertexLitVertex, defines);
        // Indexed by Surface from kWater upward, the names below likewise; reordering the enum
        // would pair defines with the wrong surface.
        static constexpr const char* kSurface[kSurfaces] = {"#define TEXTURE\n#define WATER\n",
                                                            "#define TEXTURE\n", ""};
        static constexpr const char* kNames[2][kSurfaces] = {
            {"water mesh without fog", "textured mesh without fog", "plain mesh without fog"},
            {"water mesh", "textured mesh", "plain mesh"}};
        for (int s = kWater; s < kSurfaces; ++s) {
            const std::string surface = kSurface[s];
            make(1, static_cast<Surface>(s), vertex,
                 shaders::mesh(shaders::kVertexLitFragment, surface + "#define FOG\n"),
                 kNames[1][s]);
            // The twin shares the vertex source and lacks FOG in the fragment stage; program_for
            // picks it for runs that end before the fog starts.
            make_into(clear_air_[static_cast<std::size_t>(s)], vertex,
                      shaders::mesh(shaders::kVertexLitFragment, surface), kNames[0][s]);
        }
        return;
    }
    static constexpr const char* kNames[2][kSurfaces] = {
        {"water mesh without point lights", "textured mesh without point lights",
         "plain mesh without point lights"},
        {"water mesh", "textured mesh", "plain mesh"}};
    // Set 0 is compiled for no point lights and set 1 for the preset's count. A preset of 4 makes
    // six programs; a preset of 0 makes the three of set 1.
    for (int lights = 0; lights < 2; ++lights) {
        if (lights == 0 && want.point_lights == 0) continue;  // the other set is the same
        const std::string set = defines + "#define POINT_LIGHTS " +
                                std::to_string(lights ? want.point_lights : 0) + "\n";
        const std::string vertex = shaders::vertex(shaders::kMeshVertex, set);
        const auto l = static_cast<std::size_t>(lights);
        make(lights, kWater, vertex,
             shaders::mesh(shaders::kMeshFragment, set + "#define TEXTURE\n#define WATER\n"),
             kNames[l][kWater]);
        make(lights, kTextured, vertex,
             shaders::mesh(shaders::kMeshFragment, set + "#define TEXTURE\n"),
             kNames[l][kTextured]);
        make(lights, kPlain, vertex, shaders::mesh(shaders::kMeshFragment, set), kNames[l][kPlain]);
    }
}

// Chooses by three things: whether the run reaches the fog, whether point lights are in use
// (lights_, from the last set_lighting), and the surface of the run's first item, which speaks for
// the whole run.
RenderContext::MeshProgram& RenderContext::program_for(const DrawItem& first, bool fogged) {
    auto& set = !fogged && clear_air_[kWater].program.id()
                    ? clear_air_
                    : mesh_programs_[static_cast<std::size_t>(lights_)];
    const Surface wanted = surface_of(first);
    // A plain run whose own program is absent falls back to the textured one, then to water. The
    // has_texture and water uniforms that draw_runs sets tell the fuller program what to leave
    // out.
    for (int s = wanted; s >= kWater; --s)  // toward the program that has everything
        if (set[static_cast<std::size_t>(s)].program.id()) return set[static_cast<std::size_t>(s)];
    return set[kWater];
}

// Variants differ in the uniforms they contain. GL answers -1 for one that is absent and ignores
// writes to -1, which lets set_lighting send the same full list to each variant.
MeshUniforms RenderContext::locate_mesh_uniforms(GlProgram& m) {
    MeshUniforms u;
    u.view_proj = m.uniform("u_view_proj");
    u.light_matrix = m.uniform("u_light_matrix");
    u.has_sun = m.uniform("u_has_sun");
    u.sun_direction = m.uniform("u_sun_direction");
    u.sun_color = m.uniform("u_sun_color");
    u.sun_glow = m.uniform("u_sun_glow");
    u.haze = m.uniform("u_haze");
    u.sky_top = m.uniform("u_sky_top");
    u.ambient_sky = m.uniform("u_ambient_sky");
    u.ambient_ground = m.uniform("u_ambient_ground");
    u.shadows = m.uniform("u_shadows");
    u.shadow_texel = m.uniform("u_shadow_texel");
    u.shadow_taps = m.uniform("u_shadow_taps");
    u.shadow_fade = m.uniform("u_shadow_fade");
    u.camera_position = m.uniform("u_camera_position");
    u.fog = m.uniform("u_fog");
    u.fog_range = m.uniform("u_fog_range");
    u.point_count = m.uniform("u_point_count");
    u.has_texture = m.uniform("u_has_texture");
    u.two_sided = m.uniform("u_two_sided");
    u.water = m.uniform("u_water");
    u.world_uv = m.uniform("u_world_uv");
    u.wave_time = m.uniform("u_wave_time");
    for (int i = 0; i < MeshUniforms::kMaxPoints; ++i) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + string.
        std::string idx = "[";
        idx += std::to_string(i);
        idx += ']';
        // Array elements are looked up one at a time under names such as u_point_position[3].
        u.point_position[static_cast<size_t>(i)] =
            m.uniform(std::string("u_point_position").append(idx).c_str());
        u.point_color[static_cast<size_t>(i)] =
            m.uniform(std::string("u_point_color").append(idx).c_str());
    }
    // Sampler units are program state, so setting them once is enough: unit 0 for the surface
    // texture, bound in draw_runs, and unit 1 for the shadow map, bound in set_lighting.
    m.use();
    glUniform1i(m.uniform("u_texture"), 0);
    glUniform1i(m.uniform("u_shadow_map"), 1);
    return u;
}

RenderContext::~RenderContext() {
    // Once the context is gone its objects are gone too, and calling GL would be an error.
    if (!graphics_context_alive()) return;
    for (auto& [_, m] : gpu_meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }
    for (auto& [_, t] : gpu_textures_)
        glDeleteTextures(1, &t);
    glDeleteTextures(1, &white_texture_);
    glDeleteTextures(1, &no_shadow_texture_);
    glDeleteVertexArrays(1, &empty_vao_);
    glDeleteVertexArrays(1, &quad_vao_);
    glDeleteBuffers(1, &quad_vbo_);
    glDeleteBuffers(1, &instance_vbo_);
}

void RenderContext::hand_over() {
    // glFlush sends the queued commands on without waiting for them to finish; queued_ starts
    // again from zero.
    glFlush();
    queued_ = 0;
}

void RenderContext::log_error_once(const std::string& text) {
    // insert reports whether the text is new. A bad asset name comes up again on each collect(),
    // so without this the log would gain a line every time.
    if (logged_.insert(text).second) log_error(text);
}

const GpuMesh* RenderContext::upload(const MeshData& data) {
    // The key is the address of the mesh data, so that data has to stay alive and in place, and
    // later edits to it are not uploaded again.
    if (auto it = gpu_meshes_.find(&data); it != gpu_meshes_.end()) return &it->second;
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // Vertex colours are authored in sRGB: made linear once here rather than at every vertex
    // of every frame.
    std::vector<Vertex> vertices = data.vertices;
    for (Vertex& v : vertices)
        v.color = linear(v.color);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
    // The index buffer binding belongs to the vertex array, so it is made while the array is bound
    // and must not be undone before the array is released.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    // The per-instance attributes (placement, normal matrix, colour, emission) point into
    // the shared instance buffer at each draw.
    for (GLuint a = 4; a <= 12; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(data.indices.size());
    m.two_sided = data.two_sided;
    // Centre and half size are the form world_box takes; bounds from 0 to 4 on an axis give 2 and
    // 2.
    m.centre = (data.min + data.max) * 0.5f;
    m.half = (data.max - data.min) * 0.5f;
    // DrawItems hold on to this pointer, so the map must be one that leaves its entries in place
    // when others are added.
    return &gpu_meshes_.emplace(&data, m).first->second;
}

GLuint RenderContext::upload(const ImageRGBA& image) {
    // Found by the image's address, under the same conditions as the meshes: the image must
    // outlive its entry and not change.
    if (auto it = gpu_textures_.find(&image); it != gpu_textures_.end()) return it->second;
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Mesh textures are authored in sRGB: the sampler hands the shader linear values.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, image.width, image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.pixels.data());
    // mip_filter_ selects a mipmapped filter, which needs the whole chain of levels to exist.
    glGenerateMipmap(GL_TEXTURE_2D);
    // New textures take the filter of the current preset; collect() brings the existing ones along
    // when it changes.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mip_filter_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Coordinates run past 1 where a texture is tiled over a surface, so it repeats in both
    // directions.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gpu_textures_.emplace(&image, t);
    return t;
}

const GpuMesh* RenderContext::mesh_for(const MeshRenderer& r) {
    std::string error;
    // Checked at the scene load; a renderer added later with a bad name is skipped quietly
    // after one line.
    auto data = assets.mesh(r.mesh, error);
    // Null makes collect() leave the renderer out of the frame.
    if (!data) {
        log_error_once("cannot draw mesh '" + r.mesh + "': " + error);
        return nullptr;
    }
    // The lookup in upload goes by address, so the asset store has to return the same object for
    // the same name or the mesh would be uploaded again.
    return upload(*data);
}

GLuint RenderContext::texture_for(const MeshRenderer& r) {
    // 0 stands for no texture. A failed load gives it too, so the mesh is still drawn, in its
    // plain colour.
    if (r.material.texture.empty()) return 0;
    std::string error;
    auto data = assets.image(r.material.texture, error);
    if (!data) {
        log_error_once("cannot draw texture '" + r.material.texture + "': " + error);
        return 0;
    }
    return upload(*data);
}

// Run before the frame's culling. Lists made by cull() hold positions in items_ and lose their
// meaning as soon as this rebuilds it.
void RenderContext::collect() {
    build_mesh_program();  // the preset may have changed
    // Blending two sizes of a texture reads twice the texels, which software GL pays per pixel.
    const GLint mip =
        settings.blend_mip_levels ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    // Each uploaded texture keeps its own filter, so a change has to visit them one by one, and is
    // skipped while the preset stays the same.
    if (mip != mip_filter_) {
        mip_filter_ = mip;
        glActiveTexture(GL_TEXTURE0);
        for (const auto& [_, t] : gpu_textures_) {
            glBindTexture(GL_TEXTURE_2D, t);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mip_filter_);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    items_.clear();
    for (auto* r : engine.scene().components<MeshRenderer>()) {
        if (!r->is_active_and_enabled()) continue;
        const GpuMesh* mesh = mesh_for(*r);
        if (!mesh) continue;
        DrawItem item;
        item.renderer = r;
        item.object = &r->object();
        item.mesh = mesh;
        item.texture = texture_for(*r);
        // The caller's placement supplies the world matrix; with none set, items sit at the origin
        // unturned.
        item.model = placement ? placement(r->object()) : Mat4(1);
        world_box(item.model, mesh->centre, mesh->half, item.centre, item.half);
        // An odd number of negative scale axes gives a negative determinant and reverses the
        // triangles' winding. Scale (-1, 1, 1) is mirrored, (-1, -1, 1) is not.
        item.mirrored = glm::determinant(glm::mat3(item.model)) < 0;
        // Slightly under 1, so rounding does not turn an opaque colour see-through; an alpha of
        // 254/255, about 0.996, does count as see-through.
        item.see_through = r->material.color.a < 0.999f;
        item.casts = r->cast_shadows;
        item.moving = under_body(r->object());
        // Water is recognised by this exact material name; renaming the material makes it an
        // ordinary surface.
        item.water = r->material.name == "water";
        if (item.texture && r->material.texture_size > 0) {
            // World-laid detail is an effect: the lowest preset draws the plain colour.
            if (settings.surface_detail)
                item.world_uv = 1.0f / r->material.texture_size;
            else
                item.texture = 0;
        }
        items_.push_back(item);
    }
}

// Writes indices rather than copies, in the order of items_. The output is cleared but keeps its
// storage, so a vector reused from frame to frame soon stops allocating.
void RenderContext::cull(const View& view, std::vector<std::uint32_t>& out, bool shadow_casters,
                         float max_distance) const {
    out.clear();
    for (std::uint32_t i = 0; i < items_.size(); ++i) {
        const DrawItem& it = items_[i];
        if (shadow_casters && !it.casts) continue;
        if (!view.frustum.sees(it.centre, it.half)) continue;
        // A limit this large means no limit, and squaring it further down could overflow a float.
        if (max_distance < 1e29f) {
            // Nearest point of the box: a long road still shows where it comes close.
            const Vec3 d = glm::max(glm::abs(view.position - it.centre) - it.half, Vec3(0));
            // Compared squared, without a root. A camera 30 units from the centre of a box with a
            // half length of 25 is 5 away from it and passes a limit of 10; inside the box the
            // distance is 0.
            if (glm::dot(d, d) > max_distance * max_distance) continue;
        }
        out.push_back(i);
    }
}

// Whether `next` is drawn in the same instanced call as `first` (`lit`: by the mesh program,
// which also tells textures, water and world-laid detail apart).
bool RenderContext::same_run(const DrawItem& first, const DrawItem& next, bool lit) {
    // Winding is set once per call, so mirrored and unmirrored copies of a mesh cannot share one.
    if (next.mesh != first.mesh || next.mirrored != first.mirrored) return false;
    // The sort in draw_lit has to order by each field compared here, otherwise equal items end up
    // apart and the runs break up.
    return !lit || (next.texture == first.texture && next.water == first.water &&
                    next.world_uv == first.world_uv);
}

// Aims the mesh's instance attributes at the part of the shared buffer where a run begins, which
// does the work of a base instance. A vertex array remembers just one set of pointers, so this is
// repeated for each run, even for the same mesh.
void RenderContext::bind_instances(const GpuMesh& mesh, std::size_t first) {
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const std::size_t base = first * sizeof(Instance);
    auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
    // A matrix attribute takes one slot per column; each column of the model matrix is 16 bytes
    // further on, so column 2 starts at 32.
    for (std::size_t c = 0; c < 4; ++c)
        glVertexAttribPointer(static_cast<GLuint>(4 + c), 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, model) + c * 4 * sizeof(float)));
    // The normal matrix is packed as three floats to a column, 12 bytes apart.
    for (std::size_t c = 0; c < 3; ++c)
        glVertexAttribPointer(static_cast<GLuint>(8 + c), 3, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, normal) + c * 3 * sizeof(float)));
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    glVertexAttribPointer(12, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, emission)));
}

// One instanced call per run of items that share mesh, texture and winding.
void RenderContext::draw_runs(const std::vector<std::uint32_t>& chosen, bool lit,
                              const std::vector<Mat4>* models, bool flat) {
    // `chosen` is expected in an order that puts like items side by side; another order draws
    // correctly but in more calls. When `models` is given, its k-th matrix replaces the placement
    // of the k-th chosen item, so both must be equally long.
    if (chosen.empty()) return;
    instances_.resize(chosen.size());
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const DrawItem& it = items_[chosen[k]];
        Instance& in = instances_[k];
        const Mat4& model = models ? (*models)[k] : it.model;
        std::memcpy(in.model, glm::value_ptr(model), sizeof in.model);
        // Depth and flat draws leave the normal, colour and emission fields holding whatever an
        // earlier draw put there, so their programs must not read them.
        if (lit && !flat) {
            // The inverse transpose keeps normals perpendicular under uneven scale: a surface
            // stretched by 2 along x has the x of its normals halved. The shader has to normalise
            // the result.
            const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(it.model)));
            std::memcpy(in.normal, glm::value_ptr(normal), sizeof in.normal);
            const Material& m = it.renderer->material;
            const Vec3 color = linear(rgb(m.color)), emission = linear(rgb(m.emission));
            in.color[0] = color.x;
            in.color[1] = color.y;
            in.color[2] = color.z;
            // Alpha is coverage, not light, and so is not converted.
            in.color[3] = m.color.a;
            in.emission[0] = emission.x;
            in.emission[1] = emission.y;
            in.emission[2] = emission.z;
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    const std::size_t bytes = instances_.size() * sizeof(Instance);
    // Grows to at least double and does not shrink: a capacity of 1000 bytes becomes 2000 for a
    // need of 1100, and 5000 for a need of 5000.
    if (bytes > instance_capacity_) instance_capacity_ = std::max(bytes, instance_capacity_ * 2);
    // A fresh store each time: draws still queued may read the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_), nullptr,
                 GL_STREAM_DRAW);
    // The store is sized for the capacity, but just the bytes in use are sent.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());

    // Instances lie in the buffer in the order of `chosen`, so a run from k to end is one unbroken
    // stretch of it.
    std::size_t k = 0;
    while (k < chosen.size()) {
        const DrawItem& first = items_[chosen[k]];
        std::size_t end = k;
        // How far the run's farthest box corner lies, squared: nearer than the fog's start,
        // no pixel of it is fogged.
        float farthest = 0;
        for (; end < chosen.size() &&
               (end == k || same_run(first, items_[chosen[end]], lit && !flat));
             ++end) {
            const DrawItem& it = items_[chosen[end]];
            // Per axis, the distance to the centre plus the half size reaches the farthest corner:
            // 10 away with a half size of 2 gives 12, or 144 squared. The camera is the one from
            // the last set_lighting.
            const Vec3 d = glm::abs(it.centre - lit_camera_) + it.half;
            farthest = std::max(farthest, glm::dot(d, d));
        }
        const GpuMesh& mesh = *first.mesh;
        if (flat) {
            // Flattened along the light, the faces turned to it cover the whole shadow of a
            // closed mesh and come out facing up; the others cover it once more. A two-sided
            // mesh may be open: all of it.
            if (mesh.two_sided) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glFrontFace(first.mirrored ? GL_CCW : GL_CW);
            }
        } else if (lit) {
            // Both sides are squared distances. With fog from 100, a run reaching 90 compares 8100
            // with 10000 and counts as clear of it.
            const MeshProgram& p = program_for(first, farthest >= fog_from_ * fog_from_);
            p.program.use();
            const MeshUniforms& u = p.u;
            // Uniforms go to the program in use, so these follow p.program.use(). They hold for
            // the whole run, which is why same_run compares the values behind them.
            glUniform1i(u.has_texture, first.texture != 0);
            glUniform1i(u.water, first.water);
            glUniform1f(u.world_uv, first.world_uv);
            glUniform1i(u.two_sided, mesh.two_sided);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, first.texture ? first.texture : white_texture_);
            if (mesh.two_sided) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                // Clockwise is the ordinary front, because make_view mirrors z; a mirrored
                // placement turns the winding once more.
                glFrontFace(first.mirrored ? GL_CCW : GL_CW);
            }
        }
        // A depth draw takes neither branch above, so its program is the one draw_depth bound and
        // its culling is what the caller had set.
        bind_instances(mesh, k);
        const auto n = static_cast<GLsizei>(end - k);
        // With an index buffer in the vertex array, the null pointer means byte 0 of that buffer.
        glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr, n);
        // Triangles are counted per instance: 36 indices drawn 10 times count as 120.
        count_draw(static_cast<std::int64_t>(mesh.count / 3) * n);
        k = end;
    }
    // Left unbound, so that a later index buffer binding does not land in this mesh's vertex
    // array.
    glBindVertexArray(0);
}

// Needs set_lighting for the same view first. With `sort` on, the caller's list is reordered in
// place; with it off, the given order is drawn as it stands and only neighbours are merged.
void RenderContext::draw_lit(std::vector<std::uint32_t>& chosen, bool sort) {
    if (sort) {
        // Groups items by what same_run compares. The pointer and name comparisons merely bring
        // equals together, and the index at the end makes the order complete, so std::sort gives
        // the same result each time for the same items.
        std::sort(chosen.begin(), chosen.end(), [this](std::uint32_t a, std::uint32_t b) {
            const DrawItem& x = items_[a];
            const DrawItem& y = items_[b];
            if (x.mesh != y.mesh) return x.mesh < y.mesh;
            if (x.texture != y.texture) return x.texture < y.texture;
            if (x.water != y.water) return x.water < y.water;
            if (x.mirrored != y.mirrored) return x.mirrored < y.mirrored;
            if (x.world_uv != y.world_uv) return x.world_uv < y.world_uv;
            return a < b;
        });
        // The runs nearest first: a pixel already covered by something nearer is skipped before
        // it is shaded (software GL tests depth per tile first), so what lies behind costs
        // little. A run counts as near as its nearest member.
        runs_.clear();
        // Cuts the sorted list into the same runs draw_runs will find, noting the squared distance
        // from the camera to the nearest centre in each.
        for (std::size_t k = 0; k < chosen.size();) {
            const DrawItem& first = items_[chosen[k]];
            std::size_t end = k;
            float nearest = 3e38f;
            for (; end < chosen.size() && same_run(first, items_[chosen[end]], true); ++end) {
                const Vec3 d = items_[chosen[end]].centre - lit_camera_;
                nearest = std::min(nearest, glm::dot(d, d));
            }
            runs_.push_back(
                {nearest, static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(end)});
            k = end;
        }
        if (runs_.size() > 1) {
            // Equal distances keep their order by where the run begins: the order a stable sort
            // gives, without the buffer std::stable_sort takes from the heap on every call.
            std::sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) {
                return a.distance != b.distance ? a.distance < b.distance : a.begin < b.begin;
            });
            // Rebuilt in a second buffer, since the runs are ranges in `chosen` and writing there
            // directly would overwrite ones still to be read. If items 0 to 2 lie at 400 and items
            // 3 and 4 at 25, the new order is 3, 4, 0, 1, 2.
            ordered_.clear();
            for (const Run& r : runs_)
                ordered_.insert(ordered_.end(), chosen.begin() + r.begin, chosen.begin() + r.end);
            std::copy(ordered_.begin(), ordered_.end(), chosen.begin());
        }
    }
    draw_runs(chosen, true);
}

// Has the point light programs draw each new kind of run once while no point light is near, so the
// cost of their first use does not fall on the frame of an explosion.
void RenderContext::warm_point_lights(const std::vector<std::uint32_t>& chosen, int state) {
    if (lights_ != 0) return;  // (with them drawing now, a draw does it)
    // Software GL's code differs by more than the program: by the mesh's vertex layout, the
    // texture's sampling, the winding. Each kind of run is warmed, as the runs are told apart.
    warming_.clear();
    for (std::uint32_t i : chosen) {
        const DrawItem& it = items_[i];
        // Each property gets its own bits: mesh from bit 3 up, texture from bit 44, water in bit
        // 2, winding in bit 1 and `state` in bit 0. A `state` above 1 would run into the bits for
        // winding and water.
        const std::uint64_t key = (reinterpret_cast<std::uintptr_t>(it.mesh) << 3) ^
                                  (static_cast<std::uint64_t>(it.texture) << 44) ^
                                  (static_cast<std::uint64_t>(it.water) << 2) ^
                                  (static_cast<std::uint64_t>(it.mirrored) << 1) ^
                                  static_cast<std::uint64_t>(state);
        // Only the first sighting of a key adds an item, so in later frames a known kind costs one
        // lookup.
        if (warm_.insert(key).second) warming_.push_back(i);
    }
    if (warming_.empty()) return;
    // Drawn as the view would draw them (software GL's code differs by what reaches its
    // rasterizer too), each pixel left out by an empty scissor.
    for (MeshProgram& p : mesh_programs_[1])
        if (p.program.id()) {
            // set_lighting filled in set 0 for this view, so set 1 gets the same view and lighting
            // here, with a count of 0 since no light was found.
            p.program.use();
            set_lighting(p.u, warm_view_, warm_look_, warm_lighting_, 0);
        }
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    // The statistics are put back afterwards, as these draws show nothing.
    const DrawCounters counted = counters;
    // program_for chooses by lights_, so it points to set 1 just for this draw and then back, or
    // the view's real draws would use the costlier programs.
    lights_ = 1;
    draw_runs(warming_, true);
    lights_ = 0;
    counters = counted;
    glDisable(GL_SCISSOR_TEST);
}

// Draws the chosen meshes with the matrices given, in one colour. It relies on the matrix, camera
// and up_light_ kept by the last set_lighting.
void RenderContext::draw_flat(const std::vector<std::uint32_t>& chosen,
                              const std::vector<Mat4>& models, const Vec4& colour,
                              const Vec2& fade) {
    flat_program_.use();
    // The colour is lit as an upward-facing surface and tone-mapped here, once for the whole draw.
    // An authored 0.5 is 0.22 linear; under a light of 2 that is 0.44, shown as about 0.69.
    const Vec4 c(display_colour(linear(Vec3(colour)) * up_light_), colour.w);
    glUniformMatrix4fv(flat_u_.view_proj, 1, GL_FALSE, glm::value_ptr(lit_view_proj_));
    glUniform4fv(flat_u_.colour, 1, glm::value_ptr(c));
    glUniform3fv(flat_u_.camera, 1, glm::value_ptr(lit_camera_));
    glUniform2fv(flat_u_.fade, 1, glm::value_ptr(fade));
    // The flat flag makes the runs split by mesh and winding alone, as one colour covers them all.
    draw_runs(chosen, true, &models, true);
}

void RenderContext::draw_depth(std::vector<std::uint32_t>& chosen, const Mat4& view_proj) {
    // Textures play no part in depth, so leaving them out of the order gives longer runs than
    // draw_lit would. This also reorders the caller's list.
    std::sort(chosen.begin(), chosen.end(), [this](std::uint32_t a, std::uint32_t b) {
        const DrawItem& x = items_[a];
        const DrawItem& y = items_[b];
        if (x.mesh != y.mesh) return x.mesh < y.mesh;
        if (x.mirrored != y.mirrored) return x.mirrored < y.mirrored;
        return a < b;
    });
    depth_program_.use();
    glUniformMatrix4fv(depth_view_proj_, 1, GL_FALSE, glm::value_ptr(view_proj));
    draw_runs(chosen, false);
}

void RenderContext::set_lighting(const View& view, const Look& l, const Lighting& lighting) {
    // Point lights: explosion flashes first, then point Light components, nearest first.
    points_.clear();
    if (lighting.point_lights > 0) {
        for (auto* e : engine.scene().components<Explosion>()) {
            if (!e->is_active_and_enabled()) continue;
            const double age = e->age();
            // Outside its flash an explosion gives no light. The check also ensures flash_time is
            // positive before the division below.
            if (age < 0 || age >= e->flash_time || e->flash_time <= 0) continue;
            // Falls from 1 to 0 over the flash and is squared where it is used, so halfway through
            // a quarter of the intensity is left.
            const float k = 1.0f - static_cast<float>(age / e->flash_time);
            const Vec3 pos = e->transform().position();
            // The light sits one unit above the explosion's position, while the distance used for
            // sorting is taken from the position itself.
            points_.push_back({pos + Vec3(0, 1, 0), e->flash_range,
                               linear(rgb(e->flash_color)) * e->flash_intensity * k * k,
                               glm::distance(pos, view.position)});
        }
        for (auto* light : engine.scene().components<Light>()) {
            if (!light->is_active_and_enabled() || light->type != "point") continue;
            const Vec3 pos = light->transform().position();
            points_.push_back({pos, light->range, linear(rgb(light->color)) * light->intensity,
                               glm::distance(pos, view.position)});
        }
        // Flashes and lamps are ranked together by distance, so a near lamp comes before a far
        // flash. The cut below then drops the farthest; a light's range has no say in it.
        stable_sort_few(points_.begin(), points_.end(),
                        [](const Point& a, const Point& b) { return a.distance < b.distance; });
    }
    // The smallest of the array size, the preset and what was found: with a preset of 4 and 6
    // lights in the scene, at most 4 are sent.
    const int count = std::min(
        {MeshUniforms::kMaxPoints, lighting.point_lights, static_cast<int>(points_.size())});
    // Without a point light in sight the programs without them draw.
    lights_ = count > 0 || !mesh_programs_[0][kWater].program.id() ? 1 : 0;
    // Copies, because the warming may come later in the view, when the caller's arguments are no
    // longer at hand.
    if (lights_ == 0) {  // for warm_point_lights
        warm_view_ = view;
        warm_look_ = l;
        warm_lighting_ = lighting;
    }
    // Uniforms belong to a program, so each one program_for might choose for this view has to
    // receive them.
    for (MeshProgram& p : mesh_programs_[static_cast<std::size_t>(lights_)])
        if (p.program.id()) {
            p.program.use();
            set_lighting(p.u, view, l, lighting, count);
        }
    for (MeshProgram& p : clear_air_)
        if (p.program.id()) {
            p.program.use();
            set_lighting(p.u, view, l, lighting, count);
        }
    // Where the fog begins (the shaders' factor is 0 up to there), or nowhere.
    fog_from_ = lighting.fog && l.fog ? std::max(l.fog_start, 0.0f) : 3e18f;
}

// Writes to the program in use, so the caller binds the one `u` was located in first. It also
// refreshes the values kept for later draws and the texture on unit 1.
void RenderContext::set_lighting(const MeshUniforms& u, const View& view, const Look& l,
                                 const Lighting& lighting, int count) {
    glUniformMatrix4fv(u.view_proj, 1, GL_FALSE, glm::value_ptr(view.view_proj));
    glUniformMatrix4fv(u.light_matrix, 1, GL_FALSE, glm::value_ptr(lighting.light_matrix));
    glUniform1i(u.has_sun, lighting.sun.on);
    glUniform3fv(u.sun_direction, 1, glm::value_ptr(lighting.sun.direction));
    glUniform3fv(u.sun_color, 1, glm::value_ptr(lighting.sun.color));
    glUniform1f(u.sun_glow, lighting.sun.on ? 1.0f : 0.0f);
    // A Look holds colours as authored; they become linear here, before the shader adds them to
    // light.
    const Vec3 haze = linear(l.haze()), top = linear(l.sky_top);
    glUniform3fv(u.haze, 1, glm::value_ptr(haze));
    glUniform3fv(u.sky_top, 1, glm::value_ptr(top));
    const Vec3 ambient_sky = linear(l.ambient_sky), ambient_ground = linear(l.ambient_ground);
    glUniform3fv(u.ambient_sky, 1, glm::value_ptr(ambient_sky));
    glUniform3fv(u.ambient_ground, 1, glm::value_ptr(ambient_ground));
    // The light falling on a surface that faces straight up, for draw_flat: the sky's ambient plus
    // the sun by the cosine of its angle. A direction of (0, -1, 0) counts in full, a level or
    // rising one adds nothing.
    up_light_ = ambient_sky;
    if (lighting.sun.on)
        up_light_ += lighting.sun.color * std::max(-lighting.sun.direction.y, 0.0f);
    // Kept for draw_flat's matrix and for the distances measured in draw_lit and draw_runs.
    lit_view_proj_ = view.view_proj;
    lit_camera_ = view.position;
    glUniform1i(u.shadows, lighting.shadows);
    glUniform1f(u.shadow_texel, lighting.shadow_texel);
    glUniform1i(u.shadow_taps, lighting.shadow_taps);
    // Shadows fade over the last quarter of their range: with a distance of 200, from 150 to 200.
    glUniform2f(u.shadow_fade, lighting.shadow_distance * 0.75f, lighting.shadow_distance);
    glUniform3fv(u.camera_position, 1, glm::value_ptr(view.position));
    glUniform1i(u.fog, lighting.fog && l.fog);
    glUniform2f(u.fog_range, l.fog_start, l.fog_end);
    // The waves run by the window's clock, wrapped to keep its precision; still on low.
    const double waves =
        settings.water_waves ? 1.0 + std::fmod(engine.time().unscaled_now(), 4096.0) : 0.0;
    glUniform1f(u.wave_time, static_cast<float>(waves));
    // Other code binds textures expecting unit 0 to be active, so it is selected again right after
    // the shadow map is bound.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, lighting.shadow_map ? lighting.shadow_map : no_shadow_texture_);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(u.point_count, count);
    for (int i = 0; i < count; ++i) {
        const auto s = static_cast<size_t>(i);
        // The range travels in w and is kept at 0.01 or more, so a light with no range does not
        // send a zero.
        const Vec4 pr(points_[s].position, std::max(points_[s].range, 0.01f));
        glUniform4fv(u.point_position[s], 1, glm::value_ptr(pr));
        glUniform3fv(u.point_color[s], 1, glm::value_ptr(points_[s].color));
    }
}

// `count` is in vertices, six to a quad as screen_rect lays them out. Blending, depth and culling
// are left as the caller set them.
void RenderContext::draw_quads(const QuadVertex* v, std::size_t count, const Mat4& view_proj,
                               QuadShape shape, GLuint texture) {
    if (count == 0) return;
    quad_program_.use();
    glUniformMatrix4fv(quad_view_proj_, 1, GL_FALSE, glm::value_ptr(view_proj));
    glUniform1i(quad_shape_, static_cast<int>(shape));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : white_texture_);
    glBindVertexArray(quad_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, quad_vbo_);
    const std::size_t bytes = count * sizeof(QuadVertex);
    // Same growth as the instance buffer, and again a fresh store, so quads still waiting to be
    // drawn are not overwritten.
    if (bytes > quad_capacity_) quad_capacity_ = std::max(bytes, quad_capacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quad_capacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), v);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    count_draw(static_cast<std::int64_t>(count / 3));
    glBindVertexArray(0);
}

// Takes pixels from the top left corner and appends clip-space vertices, so they are to be drawn
// with an identity matrix. In an 800 by 600 view, pixel (200, 150) becomes (-0.5, 0.5).
void RenderContext::screen_rect(std::vector<QuadVertex>& out, float x0, float y0, float x1,
                                float y1, const Vec4& color, int vw, int vh) {
    auto px = [&](float x, float y, float u, float v) {
        return QuadVertex{
            {x / static_cast<float>(vw) * 2 - 1, 1 - y / static_cast<float>(vh) * 2, 0, 1},
            {u, v},
            color};
    };
    // v runs upward, 1 along the top edge and 0 along the bottom, as GL counts texture rows from
    // the bottom.
    const QuadVertex a = px(x0, y0, 0, 1), b = px(x1, y0, 1, 1), c = px(x1, y1, 1, 0),
                     d = px(x0, y1, 0, 0);
    // Two triangles sharing the diagonal from a to c. They are added to what is already there, so
    // many rectangles can go out in one draw.
    out.insert(out.end(), {a, b, c, a, c, d});
}

void RenderContext::draw_sky(const View& view, const Look& l, const Sun& sun) {
    // Only where the depth is still the cleared far value.
    glEnable(GL_DEPTH_TEST);
    // The sky's depth equals the cleared value, so the test must accept equality; a strict one
    // would hide the sky everywhere. This comparison stays set after the call.
    glDepthFunc(zero_to_one ? GL_GEQUAL : GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    sky_program_.use();
    // Lets the shader work back from a pixel to a direction in the world.
    const Mat4 inv = glm::inverse(view.view_proj);
    glUniformMatrix4fv(sky_u_.inverse, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(sky_u_.camera, 1, glm::value_ptr(view.position));
    const Vec3 top = linear(l.sky_top), haze = linear(l.haze()), below = linear(l.sky_below);
    glUniform3fv(sky_u_.top, 1, glm::value_ptr(top));
    glUniform3fv(sky_u_.haze, 1, glm::value_ptr(haze));
    glUniform3fv(sky_u_.below, 1, glm::value_ptr(below));
    glUniform3fv(sky_u_.sun_direction, 1, glm::value_ptr(sun.direction));
    glUniform3fv(sky_u_.sun_color, 1, glm::value_ptr(sun.color));
    glUniform1f(sky_u_.sun_glow, sun.on ? 1.0f : 0.0f);
    glUniform1i(sky_u_.cloud_octaves, settings.cloud_octaves);
    // The wind carries the clouds by the clock of the window, paused or not; wrapped, so the
    // offset keeps its precision in a long session (a jump once in a few hours).
    const double seconds =
        settings.clouds_move ? std::fmod(engine.time().unscaled_now(), 4096.0) : 0.0;
    // 1000 seconds of wind move the clouds by (11, 4).
    const Vec2 drift = Vec2(0.011f, 0.004f) * static_cast<float>(seconds);
    glUniform2fv(sky_u_.cloud_offset, 1, glm::value_ptr(drift));
    glBindVertexArray(empty_vao_);
    // One triangle whose corners the vertex shader makes by itself, so no buffer is needed.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    count_draw(1);
    glBindVertexArray(0);
    // Writing is turned back on because glClear obeys the mask too: left off, the next depth clear
    // would do nothing.
    glDepthMask(GL_TRUE);
}

// Draws into whichever framebuffer is bound, which must not be the one `texture` belongs to. Depth
// test, culling and blending stay off afterwards.
void RenderContext::draw_smoothed(GLuint texture, int w, int h, SmoothPass pass) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    const auto i = static_cast<std::size_t>(pass);
    smooth_programs_[i].use();
    // The size of one texel in texture coordinates, so w and h must be those of `texture` and not
    // zero.
    glUniform2f(smooth_texel_[i], 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(empty_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    count_draw(1);
    glBindVertexArray(0);
}

Mat4 RenderContext::perspective(float fov_degrees, float aspect, float near_clip,
                                float far_clip) const {
    // The limits keep the matrix finite: near stays above 0, far stays beyond near so that f - n
    // is not 0, and the angle keeps away from 0 and 180 degrees. The aspect is not checked and
    // must not be 0.
    const float n = std::max(near_clip, 0.001f);
    const float f = std::max(far_clip, n * 1.001f);
    Mat4 p = glm::perspective(glm::radians(std::clamp(fov_degrees, 1.0f, 179.0f)), aspect, n, f);
    if (zero_to_one) {
        // Near maps to 1 and far to 0.
        p[2][2] = n / (f - n);
        p[3][2] = f * n / (f - n);
        p[2][3] = -1;
    }
    return p;
}

Mat4 RenderContext::ortho(float half_w, float half_h, float near_clip, float far_clip) const {
    // Passing far and near in swapped places gives the reversed range, near at 1 and far at 0, to
    // match perspective(). The two must differ.
    if (zero_to_one) return glm::orthoRH_ZO(-half_w, half_w, -half_h, half_h, far_clip, near_clip);
    return glm::ortho(-half_w, half_w, -half_h, half_h, near_clip, far_clip);
}

// Gathers sky, ambient and fog settings in authored sRGB; set_lighting and draw_sky make them
// linear. `camera` may be null, in which case a fixed background and a far distance of 1000 are
// used.
Look RenderContext::look(const Camera* camera) const {
    Look l;
    const Environment* env = nullptr;
    for (auto* e : engine.scene().components<Environment>())
        if (e->is_active_and_enabled()) {
            // The first active Environment decides; further ones are ignored.
            env = e;
            break;
        }
    const float far_clip = camera ? camera->far_clip : 1000.0f;
    if (env) {
        l.sky_top = rgb(env->sky_top);
        l.sky_horizon = rgb(env->sky_horizon);
        l.ambient_sky = rgb(env->ambient_sky);
        l.ambient_ground = rgb(env->ambient_ground);
        l.fog = env->fog;
        l.fog_color = rgb(env->fog_color);
        l.fog_start = env->fog_start;
        l.fog_end = env->fog_end;
        l.shadow_distance = env->shadow_distance;
    } else {
        // The camera's background colour is the horizon; the sky deepens above it.
        const Vec3 bg = camera ? rgb(camera->background) : Vec3(0.45f, 0.62f, 0.85f);
        // A background of 0.5 gives a horizon of 0.675 and a top of 0.375. Fog then takes the
        // horizon's colour, so distant things fade into the sky, and runs from 35% of the far
        // distance to its end: 350 to 1000 for a far of 1000.
        l.sky_horizon = glm::mix(bg, Vec3(1), 0.35f);
        l.sky_top = bg * 0.75f;
        l.ambient_sky = Vec3(0.42f, 0.46f, 0.52f);
        l.ambient_ground = Vec3(0.22f, 0.2f, 0.17f);
        l.fog_color = l.sky_horizon;
        l.fog_start = far_clip * 0.35f;
        l.fog_end = far_clip;
    }
    // Derived after both branches, so it follows whichever horizon was chosen.
    l.sky_below = l.sky_horizon * 0.6f;
    return l;
}

// Returns the first active directional light, or a fixed warm sun from above when the scene has
// none, so `on` is true either way.
Sun RenderContext::find_sun() const {
    Sun sun;
    for (auto* light : engine.scene().components<Light>())
        if (light->is_active_and_enabled() && light->type == "directional") {
            sun.on = true;
            sun.direction = glm::normalize(light->transform().forward());
            // The intensity multiplies the linear colour; applied before the conversion it would
            // be raised to the power as well.
            sun.color = linear(rgb(light->color)) * light->intensity;
            sun.shadows = light->shadows;
            return sun;
        }
    sun.on = true;
    sun.direction = glm::normalize(euler_to_quat({50, 30, 0}) * kForward);
    sun.color = linear(Vec3(1.0f, 0.96f, 0.88f));
    return sun;
}

}  // namespace te
