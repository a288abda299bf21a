#include "platform/render/renderer.h"

#include <GL/glew.h>

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <set>
#include <unordered_map>

#include "platform/assets/asset_cache.h"
#include "platform/core/camera.h"
#include "platform/core/effects.h"
#include "platform/core/lighting.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/packages/minimap.h"
#include "platform/physics/physics.h"
#include "platform/render/gl_program.h"
#include "platform/render/screen_cover.h"
#include "platform/render/shaders.h"

namespace te {

namespace {

constexpr int kShadowSize = 2048;
constexpr int kMinimapSize = 256;
constexpr int kMaxPointLights = 8;

Vec3 rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    bool two_sided = false;
    float radius = 1;  // of the bounding sphere about the origin, for culling and sorting
};

struct GpuTexture {
    GLuint id = 0;
};

// One view to draw from: a camera or the minimap's eye.
struct View {
    Mat4 view{1};
    Mat4 proj{1};
    Mat4 view_proj{1};
    Vec3 position{0};
    Vec3 forward{0, 0, 1};
    float far_clip = 1000;
};

struct QuadVertex {
    Vec4 position;
    Vec2 uv;
    Vec4 color;
};

// Placements of a dynamic body after the last two physics steps.
struct BodyPose {
    Vec3 prev_position, position;
    Quat prev_rotation, rotation;
    std::uint64_t step = 0;
};

// The light of the first enabled directional Light; a scene without one gets an afternoon
// sun from the south-west, so nothing is drawn flat by accident.
struct Sun {
    bool on = false;
    Vec3 direction{0, -1, 0};
    Vec3 color{1};
    bool shadows = true;
};

struct Item {
    MeshRenderer* renderer;
    const GpuMesh* mesh;
    GLuint texture;
    Mat4 model;
    float distance;  // from the camera, for see-through sorting
};

}  // namespace

struct Renderer::Impl {
    Engine& engine;
    AssetCache assets;
    int width = 1280, height = 720;
    bool zero_to_one = false;  // reversed depth through glClipControl
    GlProgram mesh_program, depth_program, sky_program, quad_program;
    std::unordered_map<const MeshData*, GpuMesh> gpu_meshes;
    std::unordered_map<const ImageRGBA*, GpuTexture> gpu_textures;
    GLuint white_texture = 0;
    GLuint empty_vao = 0;
    GLuint quad_vao = 0, quad_vbo = 0;
    GLuint scene_fbo = 0, scene_color = 0, scene_depth = 0;
    int scene_w = 0, scene_h = 0;
    GLuint shadow_fbo = 0, shadow_map = 0;
    GLuint minimap_fbo = 0, minimap_color = 0, minimap_depth = 0;
    std::vector<std::pair<int, OverlayPass>> overlays;
    int next_overlay = 1;
    CoverSource cover;
    double render_ms = 0;
    Stats stats;
    std::unordered_map<std::uint64_t, BodyPose> bodies;
    std::uint64_t steps = 0;
    std::unordered_map<const SceneObject*, Mat4> matrix_memo;
    bool warned_no_camera = false;
    std::set<std::string> logged;

    void log_error_once(const std::string& text) {
        if (logged.insert(text).second) log_error(text);
    }

    explicit Impl(Engine& e) : engine(e), assets(e.config().content_dir) {}
    ~Impl();
    void init();
    void resize_scene_target();

    const GpuMesh* upload(const MeshData& data);
    GLuint upload(const ImageRGBA& image);
    const GpuMesh* mesh_for(const MeshRenderer& r);
    GLuint texture_for(const MeshRenderer& r);

    Mat4 render_matrix(const SceneObject& object);
    Mat4 local_matrix(const Transform& t) const;
    Mat4 perspective(float fov_degrees, float aspect, float near_clip, float far_clip) const;
    Mat4 ortho(float half_w, float half_h, float near_clip, float far_clip) const;
    View camera_view(const Camera& camera, float aspect);

    void collect(std::vector<Item>& opaque, std::vector<Item>& clear, const View& view);
    Sun find_sun() const;
    Mat4 shadow_pass(const View& view, const Sun& sun, float distance,
                     const std::vector<Item>& casters);
    void draw_items(const std::vector<Item>& items, const View& view);
    void draw_scene(const Camera& camera, bool first);
    void draw_particles(const View& view);
    void draw_minimap();
    void draw_quads(const std::vector<QuadVertex>& v, const Mat4& view_proj, int shape,
                    GLuint texture);
    void screen_rect(std::vector<QuadVertex>& out, float x0, float y0, float x1, float y1,
                     const Vec4& color, int vw, int vh) const;

    struct Look {
        Vec3 sky_top, sky_horizon, sky_below, ambient_sky, ambient_ground, fog_color;
        bool fog = true;
        float fog_start = 0, fog_end = 0, shadow_distance = 90;
    };
    Look look(const Camera* camera) const;
    void set_lighting(const View& view, const Look& look, const Sun& sun, bool shadows,
                      const Mat4& light_matrix, bool fog);
};

Renderer::Impl::~Impl() {
    for (auto& [_, m] : gpu_meshes) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }
    for (auto& [_, t] : gpu_textures)
        glDeleteTextures(1, &t.id);
    glDeleteTextures(1, &white_texture);
    glDeleteVertexArrays(1, &empty_vao);
    glDeleteVertexArrays(1, &quad_vao);
    glDeleteBuffers(1, &quad_vbo);
    glDeleteFramebuffers(1, &scene_fbo);
    glDeleteTextures(1, &scene_color);
    glDeleteTextures(1, &scene_depth);
    glDeleteFramebuffers(1, &shadow_fbo);
    glDeleteTextures(1, &shadow_map);
    glDeleteFramebuffers(1, &minimap_fbo);
    glDeleteTextures(1, &minimap_color);
    glDeleteRenderbuffers(1, &minimap_depth);
}

void Renderer::Impl::init() {
    // Reversed depth (near at 1, far at 0 in a float buffer) keeps a 5..2500 m range free of
    // z-fighting; without clip control the plain range still suits 24 bits at such ratios.
    zero_to_one = GLEW_ARB_clip_control || GLEW_VERSION_4_5;
    if (zero_to_one) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);

    mesh_program = GlProgram(shaders::kMeshVertex, shaders::kMeshFragment, "mesh");
    depth_program = GlProgram(shaders::kDepthVertex, shaders::kDepthFragment, "depth");
    sky_program = GlProgram(shaders::kSkyVertex, shaders::kSkyFragment, "sky");
    quad_program = GlProgram(shaders::kQuadVertex, shaders::kQuadFragment, "quad");
    mesh_program.use();
    glUniform1i(mesh_program.uniform("u_texture"), 0);
    glUniform1i(mesh_program.uniform("u_shadow_map"), 1);
    quad_program.use();
    glUniform1i(quad_program.uniform("u_texture"), 0);

    glGenTextures(1, &white_texture);
    glBindTexture(GL_TEXTURE_2D, white_texture);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &empty_vao);
    glGenVertexArrays(1, &quad_vao);
    glGenBuffers(1, &quad_vbo);
    glBindVertexArray(quad_vao);
    glBindBuffer(GL_ARRAY_BUFFER, quad_vbo);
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

    glGenTextures(1, &shadow_map);
    glBindTexture(GL_TEXTURE_2D, shadow_map);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_map, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);

    glGenTextures(1, &minimap_color);
    glBindTexture(GL_TEXTURE_2D, minimap_color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kMinimapSize, kMinimapSize, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &minimap_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, minimap_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, kMinimapSize, kMinimapSize);
    glGenFramebuffers(1, &minimap_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, minimap_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, minimap_color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, minimap_depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The 3D view goes into a target of our own with a float depth buffer, then is copied to
// the window.
void Renderer::Impl::resize_scene_target() {
    if (scene_fbo && scene_w == width && scene_h == height) return;
    if (!scene_fbo) {
        glGenFramebuffers(1, &scene_fbo);
        glGenTextures(1, &scene_color);
        glGenTextures(1, &scene_depth);
    }
    scene_w = width;
    scene_h = height;
    glBindTexture(GL_TEXTURE_2D, scene_color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, scene_depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, width, height, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, scene_depth, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

const GpuMesh* Renderer::Impl::upload(const MeshData& data) {
    if (auto it = gpu_meshes.find(&data); it != gpu_meshes.end()) return &it->second;
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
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
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(data.indices.size());
    m.two_sided = data.two_sided;
    m.radius = std::max(glm::length(data.min), glm::length(data.max));
    return &gpu_meshes.emplace(&data, m).first->second;
}

GLuint Renderer::Impl::upload(const ImageRGBA& image) {
    if (auto it = gpu_textures.find(&image); it != gpu_textures.end()) return it->second.id;
    GpuTexture t;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gpu_textures.emplace(&image, t);
    return t.id;
}

const GpuMesh* Renderer::Impl::mesh_for(const MeshRenderer& r) {
    std::string error;
    // Checked at the scene load; a renderer added later with a bad name is skipped quietly
    // after one line.
    auto data = assets.mesh(r.mesh, error);
    if (!data) {
        log_error_once("cannot draw mesh '" + r.mesh + "': " + error);
        return nullptr;
    }
    return upload(*data);
}

GLuint Renderer::Impl::texture_for(const MeshRenderer& r) {
    if (r.material.texture.empty()) return 0;
    std::string error;
    auto data = assets.image(r.material.texture, error);
    if (!data) {
        log_error_once("cannot draw texture '" + r.material.texture + "': " + error);
        return 0;
    }
    return upload(*data);
}

Mat4 Renderer::Impl::local_matrix(const Transform& t) const {
    return glm::translate(Mat4(1), t.local_position()) * glm::mat4_cast(t.local_rotation()) *
           glm::scale(Mat4(1), t.local_scale());
}

// The placement to draw: dynamic bodies between their last two physics states, everything
// else where it is now (children follow their drawn parent).
Mat4 Renderer::Impl::render_matrix(const SceneObject& object) {
    if (auto it = matrix_memo.find(&object); it != matrix_memo.end()) return it->second;
    Mat4 m;
    auto body = bodies.find(object.id());
    const Transform& t = object.transform();
    if (body != bodies.end() && body->second.step == steps &&
        t.position() == body->second.position && t.rotation() == body->second.rotation) {
        const float a = engine.time().fixed_step_fraction();
        const BodyPose& p = body->second;
        m = glm::translate(Mat4(1), glm::mix(p.prev_position, p.position, a)) *
            glm::mat4_cast(glm::slerp(p.prev_rotation, p.rotation, a)) *
            glm::scale(Mat4(1), t.lossy_scale());
    } else if (object.parent()) {
        m = render_matrix(*object.parent()) * local_matrix(t);
    } else {
        m = local_matrix(t);
    }
    matrix_memo.emplace(&object, m);
    return m;
}

Mat4 Renderer::Impl::perspective(float fov_degrees, float aspect, float near_clip,
                                 float far_clip) const {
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

Mat4 Renderer::Impl::ortho(float half_w, float half_h, float near_clip, float far_clip) const {
    if (zero_to_one) return glm::orthoRH_ZO(-half_w, half_w, -half_h, half_h, far_clip, near_clip);
    return glm::ortho(-half_w, half_w, -half_h, half_h, near_clip, far_clip);
}

// Our world is left-handed (forward +z); GL's eye space looks down -z. Mirroring z on the way
// into eye space turns one into the other, which also flips the winding (hence GL_CW fronts).
View make_view(const Vec3& position, const Quat& rotation, const Mat4& proj, float far_clip) {
    View v;
    v.position = position;
    v.forward = rotation * kForward;
    const Mat4 world = glm::translate(Mat4(1), position) * glm::mat4_cast(rotation);
    v.view = glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(world);
    v.proj = proj;
    v.view_proj = proj * v.view;
    v.far_clip = far_clip;
    return v;
}

View Renderer::Impl::camera_view(const Camera& camera, float aspect) {
    // Through render_matrix: a camera riding on a moving body moves with its drawn placement.
    const Mat4 m = render_matrix(camera.object());
    const Quat rotation = glm::normalize(glm::quat_cast(glm::mat3(
        glm::normalize(Vec3(m[0])), glm::normalize(Vec3(m[1])), glm::normalize(Vec3(m[2])))));
    return make_view(Vec3(m[3]), rotation,
                     perspective(camera.field_of_view, aspect, camera.near_clip, camera.far_clip),
                     camera.far_clip);
}

Renderer::Impl::Look Renderer::Impl::look(const Camera* camera) const {
    Look l;
    const Environment* env = nullptr;
    for (auto* e : engine.scene().all_components<Environment>())
        if (e->is_active_and_enabled()) {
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
        l.sky_horizon = glm::mix(bg, Vec3(1), 0.35f);
        l.sky_top = bg * 0.75f;
        l.ambient_sky = Vec3(0.42f, 0.46f, 0.52f);
        l.ambient_ground = Vec3(0.22f, 0.2f, 0.17f);
        l.fog_color = l.sky_horizon;
        l.fog_start = far_clip * 0.35f;
        l.fog_end = far_clip;
    }
    l.sky_below = l.sky_horizon * 0.6f;
    return l;
}

void Renderer::Impl::collect(std::vector<Item>& opaque, std::vector<Item>& clear,
                             const View& view) {
    const Vec3 cam = view.position;
    for (auto* r : engine.scene().all_components<MeshRenderer>()) {
        if (!r->is_active_and_enabled()) continue;
        const GpuMesh* mesh = mesh_for(*r);
        if (!mesh) continue;
        Item item{r, mesh, texture_for(*r), render_matrix(r->object()), 0};
        const Vec3 centre(item.model[3]);
        item.distance = glm::distance(centre, cam);
        (r->material.color.a < 0.999f ? clear : opaque).push_back(item);
    }
}

Sun Renderer::Impl::find_sun() const {
    Sun sun;
    for (auto* light : engine.scene().all_components<Light>())
        if (light->is_active_and_enabled() && light->type == "directional") {
            sun.on = true;
            sun.direction = glm::normalize(light->transform().forward());
            sun.color = rgb(light->color) * light->intensity;
            sun.shadows = light->shadows;
            return sun;
        }
    sun.on = true;
    sun.direction = glm::normalize(euler_to_quat({50, 30, 0}) * kForward);
    sun.color = Vec3(1.0f, 0.96f, 0.88f);
    return sun;
}

Mat4 Renderer::Impl::shadow_pass(const View& view, const Sun& sun, float distance,
                                 const std::vector<Item>& casters) {
    const Vec3 dir = sun.direction;
    const float radius = distance * 0.5f;
    Vec3 centre = view.position + view.forward * radius;
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 light_view = glm::lookAt(Vec3(0), dir, up);
    // Whole shadow texels only, so the shadows do not crawl as the camera moves.
    const float texel = 2 * radius / kShadowSize;
    Vec3 ls = Vec3(light_view * Vec4(centre, 1));
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    centre = Vec3(glm::inverse(light_view) * Vec4(ls, 1));
    const float depth_range = 400.0f;  // tall objects up-sun still cast into the circle
    light_view = glm::lookAt(centre - dir * depth_range, centre, up);
    const Mat4 proj =
        zero_to_one ? glm::orthoRH_ZO(-radius, radius, -radius, radius, 0.1f, depth_range + radius)
                    : glm::ortho(-radius, radius, -radius, radius, 0.1f, depth_range + radius);
    const Mat4 light_vp = proj * light_view;

    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);  // both faces: thin shapes and models still cast
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    depth_program.use();
    glUniformMatrix4fv(depth_program.uniform("u_view_proj"), 1, GL_FALSE, glm::value_ptr(light_vp));
    const GLint model_loc = depth_program.uniform("u_model");
    const Vec3 centre_ls = centre;
    for (const Item& item : casters) {
        if (!item.renderer->cast_shadows) continue;
        // Far outside the shadowed circle: nothing to cast there.
        const Vec3 p(item.model[3]);
        const float reach = item.mesh->radius * glm::length(Vec3(item.model[0])) +
                            item.mesh->radius * glm::length(Vec3(item.model[1])) +
                            item.mesh->radius * glm::length(Vec3(item.model[2]));
        const Vec3 off = p - centre_ls;
        const Vec3 across = off - dir * glm::dot(off, dir);
        if (glm::length(across) > radius * 1.5f + reach) continue;
        glUniformMatrix4fv(model_loc, 1, GL_FALSE, glm::value_ptr(item.model));
        glBindVertexArray(item.mesh->vao);
        glDrawElements(GL_TRIANGLES, item.mesh->count, GL_UNSIGNED_INT, nullptr);
        ++stats.shadow_casters;
        ++stats.draw_calls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Into texture space: x, y from [-1, 1] to [0, 1]; z too unless clip control did it.
    Mat4 bias(1);
    bias = glm::translate(bias, Vec3(0.5f, 0.5f, zero_to_one ? 0.0f : 0.5f));
    bias = glm::scale(bias, Vec3(0.5f, 0.5f, zero_to_one ? 1.0f : 0.5f));
    return bias * light_vp;
}

void Renderer::Impl::set_lighting(const View& view, const Look& l, const Sun& sun, bool shadows,
                                  const Mat4& light_matrix, bool fog) {
    GlProgram& p = mesh_program;
    p.use();
    glUniformMatrix4fv(p.uniform("u_view_proj"), 1, GL_FALSE, glm::value_ptr(view.view_proj));
    glUniformMatrix4fv(p.uniform("u_light_matrix"), 1, GL_FALSE, glm::value_ptr(light_matrix));
    glUniform1i(p.uniform("u_has_sun"), sun.on);
    glUniform3fv(p.uniform("u_sun_direction"), 1, glm::value_ptr(sun.direction));
    glUniform3fv(p.uniform("u_sun_color"), 1, glm::value_ptr(sun.color));
    glUniform3fv(p.uniform("u_ambient_sky"), 1, glm::value_ptr(l.ambient_sky));
    glUniform3fv(p.uniform("u_ambient_ground"), 1, glm::value_ptr(l.ambient_ground));
    glUniform1i(p.uniform("u_shadows"), shadows);
    glUniform1f(p.uniform("u_shadow_texel"), 1.0f / kShadowSize);
    glUniform3fv(p.uniform("u_camera_position"), 1, glm::value_ptr(view.position));
    glUniform1i(p.uniform("u_fog"), fog && l.fog);
    glUniform3fv(p.uniform("u_fog_color"), 1, glm::value_ptr(l.fog_color));
    glUniform2f(p.uniform("u_fog_range"), l.fog_start, l.fog_end);

    // Point lights: explosion flashes first, then point Light components, nearest first.
    struct Point {
        Vec3 position;
        float range;
        Vec3 color;
        float distance;
    };
    std::vector<Point> points;
    for (auto* e : engine.scene().all_components<Explosion>()) {
        if (!e->is_active_and_enabled()) continue;
        const double age = e->age();
        if (age < 0 || age >= e->flash_time || e->flash_time <= 0) continue;
        const float k = 1.0f - static_cast<float>(age / e->flash_time);
        const Vec3 pos = e->transform().position();
        points.push_back({pos + Vec3(0, 1, 0), e->flash_range,
                          rgb(e->flash_color) * e->flash_intensity * k * k,
                          glm::distance(pos, view.position)});
    }
    for (auto* light : engine.scene().all_components<Light>()) {
        if (!light->is_active_and_enabled() || light->type != "point") continue;
        const Vec3 pos = light->transform().position();
        points.push_back({pos, light->range, rgb(light->color) * light->intensity,
                          glm::distance(pos, view.position)});
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.distance < b.distance; });
    const int count = std::min<int>(kMaxPointLights, static_cast<int>(points.size()));
    glUniform1i(p.uniform("u_point_count"), count);
    for (int i = 0; i < count; ++i) {
        const std::string idx = fmt::format("[{}]", i);  // not "[" + text: GCC 12 -O3 warns wrongly
        const Vec4 pr(points[i].position, std::max(points[i].range, 0.01f));
        glUniform4fv(p.uniform(("u_point_position" + idx).c_str()), 1, glm::value_ptr(pr));
        glUniform3fv(p.uniform(("u_point_color" + idx).c_str()), 1,
                     glm::value_ptr(points[i].color));
    }
}

void Renderer::Impl::draw_items(const std::vector<Item>& items, const View& view) {
    GlProgram& p = mesh_program;
    const GLint model_loc = p.uniform("u_model");
    const GLint normal_loc = p.uniform("u_normal_matrix");
    const GLint color_loc = p.uniform("u_color");
    const GLint emission_loc = p.uniform("u_emission");
    const GLint has_tex_loc = p.uniform("u_has_texture");
    const GLint two_sided_loc = p.uniform("u_two_sided");
    (void)view;
    for (const Item& item : items) {
        const Material& m = item.renderer->material;
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
        glUniformMatrix4fv(model_loc, 1, GL_FALSE, glm::value_ptr(item.model));
        glUniformMatrix3fv(normal_loc, 1, GL_FALSE, glm::value_ptr(normal));
        glUniform4f(color_loc, m.color.r, m.color.g, m.color.b, m.color.a);
        glUniform3f(emission_loc, m.emission.r, m.emission.g, m.emission.b);
        glUniform1i(has_tex_loc, item.texture != 0);
        glUniform1i(two_sided_loc, item.mesh->two_sided);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, item.texture ? item.texture : white_texture);
        // A mirroring scale (one negative axis) turns the winding round.
        const bool mirrored = glm::determinant(glm::mat3(item.model)) < 0;
        if (item.mesh->two_sided) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glFrontFace(mirrored ? GL_CCW : GL_CW);
        }
        glBindVertexArray(item.mesh->vao);
        glDrawElements(GL_TRIANGLES, item.mesh->count, GL_UNSIGNED_INT, nullptr);
        ++stats.draw_calls;
    }
}

void Renderer::Impl::draw_quads(const std::vector<QuadVertex>& v, const Mat4& view_proj, int shape,
                                GLuint texture) {
    if (v.empty()) return;
    quad_program.use();
    glUniformMatrix4fv(quad_program.uniform("u_view_proj"), 1, GL_FALSE, glm::value_ptr(view_proj));
    glUniform1i(quad_program.uniform("u_shape"), shape);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : white_texture);
    glBindVertexArray(quad_vao);
    glBindBuffer(GL_ARRAY_BUFFER, quad_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(QuadVertex)), v.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    ++stats.draw_calls;
}

// A rectangle in pixels from the top left of a vw×vh target, as two triangles in clip space.
void Renderer::Impl::screen_rect(std::vector<QuadVertex>& out, float x0, float y0, float x1,
                                 float y1, const Vec4& color, int vw, int vh) const {
    auto px = [&](float x, float y, float u, float v) {
        return QuadVertex{{x / vw * 2 - 1, 1 - y / vh * 2, 0, 1}, {u, v}, color};
    };
    const QuadVertex a = px(x0, y0, 0, 1), b = px(x1, y0, 1, 1), c = px(x1, y1, 1, 0),
                     d = px(x0, y1, 0, 0);
    out.insert(out.end(), {a, b, c, a, c, d});
}

void Renderer::Impl::draw_particles(const View& view) {
    std::vector<QuadVertex> quads;
    const Mat4 inv_view = glm::inverse(view.view);
    const Vec3 right(inv_view[0]), up(inv_view[1]);
    for (auto* e : engine.scene().all_components<Explosion>()) {
        if (!e->is_active_and_enabled()) continue;
        const double age = e->age();
        if (age < 0 || age >= e->duration || e->duration <= 0) continue;
        const float t = static_cast<float>(age / e->duration);
        const Vec3 origin = e->transform().position();
        // Each particle's direction comes from a small integer hash: the same burst every run.
        std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(e->seed);
        auto next = [&h]() {
            h ^= h << 13;
            h ^= h >> 17;
            h ^= h << 5;
            return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
        };
        const int n = std::clamp(e->particles, 0, 4096);
        for (int i = 0; i < n; ++i) {
            const float z = next() * 2 - 1, a = next() * 6.2831853f, speed = 0.5f + next() * 0.5f;
            const float s = std::sqrt(std::max(0.0f, 1 - z * z));
            Vec3 dir(s * std::cos(a), std::abs(z) * 0.8f + 0.2f, s * std::sin(a));
            const float travel = 1 - (1 - t) * (1 - t);  // fast out, slowing down
            const Vec3 p = origin + dir * (e->radius * speed * travel) + Vec3(0, t * t * 1.5f, 0);
            const float size = e->particle_size * (0.6f + 1.4f * t) * (0.7f + 0.6f * next());
            const Vec3 hot = rgb(e->color);
            const Vec3 smoke(0.25f, 0.22f, 0.2f);
            const Vec3 c = glm::mix(hot * 1.3f, smoke, std::clamp(t * 1.4f, 0.0f, 1.0f));
            const Vec4 colour(c, (1 - t) * e->color.a);
            const Vec3 r = right * size * 0.5f, u = up * size * 0.5f;
            const QuadVertex q0{Vec4(p - r - u, 1), {0, 0}, colour};
            const QuadVertex q1{Vec4(p + r - u, 1), {1, 0}, colour};
            const QuadVertex q2{Vec4(p + r + u, 1), {1, 1}, colour};
            const QuadVertex q3{Vec4(p - r + u, 1), {0, 1}, colour};
            quads.insert(quads.end(), {q0, q1, q2, q0, q2, q3});
        }
    }
    if (quads.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    draw_quads(quads, view.view_proj, 1, 0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::Impl::draw_scene(const Camera& camera, bool first) {
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const View view = camera_view(camera, aspect);
    const Look l = look(&camera);

    const Sun sun = find_sun();
    std::vector<Item> opaque, clear;
    collect(opaque, clear, view);
    stats.meshes += static_cast<int>(opaque.size() + clear.size());

    Mat4 light_matrix(1);
    const bool shadows = sun.on && sun.shadows && l.shadow_distance > 0;
    if (shadows) light_matrix = shadow_pass(view, sun, l.shadow_distance, opaque);

    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glClearDepth(zero_to_one ? 0.0 : 1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (first) {
        // The sky fills the frame behind everything.
        glDisable(GL_DEPTH_TEST);
        sky_program.use();
        const Mat4 inv = glm::inverse(view.view_proj);
        glUniformMatrix4fv(sky_program.uniform("u_inverse_view_proj"), 1, GL_FALSE,
                           glm::value_ptr(inv));
        glUniform3fv(sky_program.uniform("u_camera_position"), 1, glm::value_ptr(view.position));
        glUniform3fv(sky_program.uniform("u_top"), 1, glm::value_ptr(l.sky_top));
        glUniform3fv(sky_program.uniform("u_horizon"), 1, glm::value_ptr(l.sky_horizon));
        glUniform3fv(sky_program.uniform("u_below"), 1, glm::value_ptr(l.sky_below));
        glBindVertexArray(empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.draw_calls;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(zero_to_one ? GL_GEQUAL : GL_LEQUAL);

    set_lighting(view, l, sun, shadows, light_matrix, true);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_map);
    draw_items(opaque, view);

    std::sort(clear.begin(), clear.end(),
              [](const Item& a, const Item& b) { return a.distance > b.distance; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    draw_items(clear, view);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    draw_particles(view);
}

void Renderer::Impl::draw_minimap() {
    Minimap* map = nullptr;
    for (auto* m : engine.scene().all_components<Minimap>())
        if (m->is_active_and_enabled()) {
            map = m;
            break;
        }
    if (!map) return;
    // The map shows `height` map units across; zoom is map units per metre.
    const float zoom = map->zoom > 0.001f ? map->zoom : 1.0f;
    const float half_units = std::max(1.0f, map->height * 0.5f);
    const float half = half_units / zoom;
    const Vec3 eye = map->center() + Vec3(0, map->height, 0);
    // Looking straight down; the map's up is its heading (north unless it turns).
    const View view =
        make_view(eye, euler_to_quat({90, map->heading(), 0}),
                  ortho(half, half, 0.5f, map->height + 500.0f), map->height + 500.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, minimap_fbo);
    glViewport(0, 0, kMinimapSize, kMinimapSize);
    glDepthMask(GL_TRUE);
    glClearColor(0.12f, 0.16f, 0.14f, 1);
    glClearDepth(zero_to_one ? 0.0 : 1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(zero_to_one ? GL_GEQUAL : GL_LEQUAL);
    std::vector<Item> opaque, clear;
    collect(opaque, clear, view);
    Look l = look(nullptr);
    l.ambient_sky = Vec3(0.75f);
    l.ambient_ground = Vec3(0.5f);
    set_lighting(view, l, Sun{}, false, Mat4(1), false);
    glUniform1i(mesh_program.uniform("u_point_count"), 0);
    draw_items(opaque, view);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_items(clear, view);

    // Icons on top, in map pixels.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    std::vector<QuadVertex> dots, arrows;
    for (MinimapIcon* icon : map->icons()) {
        // Where the map package put it: map units east and north of the centre.
        const Vec2 ndc = icon->map_position() / half_units;
        if (std::abs(ndc.x) > 1.1f || std::abs(ndc.y) > 1.1f) continue;
        const float s = 0.06f * std::max(0.1f, icon->size);
        const Vec4 c(icon->color.r, icon->color.g, icon->color.b, icon->color.a);
        if (icon->icon == "arrow") {
            const float a = glm::radians(icon->map_heading());
            const Vec2 d(std::sin(a), std::cos(a));  // heading turns clockwise from up
            const Vec2 side(d.y, -d.x);
            const Vec2 tip = ndc + d * s * 1.4f, l0 = ndc - d * s + side * s,
                       r0 = ndc - d * s - side * s;
            arrows.push_back({{tip, 0, 1}, {0.5f, 0.5f}, c});
            arrows.push_back({{l0, 0, 1}, {0.5f, 0.5f}, c});
            arrows.push_back({{r0, 0, 1}, {0.5f, 0.5f}, c});
        } else {
            const QuadVertex a{{ndc.x - s, ndc.y - s, 0, 1}, {0, 0}, c};
            const QuadVertex b{{ndc.x + s, ndc.y - s, 0, 1}, {1, 0}, c};
            const QuadVertex cc{{ndc.x + s, ndc.y + s, 0, 1}, {1, 1}, c};
            const QuadVertex d{{ndc.x - s, ndc.y + s, 0, 1}, {0, 1}, c};
            dots.insert(dots.end(), {a, b, cc, a, cc, d});
        }
    }
    draw_quads(dots, Mat4(1), 2, 0);
    draw_quads(arrows, Mat4(1), 0, 0);

    // Into the top-right corner of the window, with a dark frame.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    const float side = std::round(std::min(width, height) * 0.26f);
    const float margin = std::round(std::min(width, height) * 0.02f);
    const float x1 = static_cast<float>(width) - margin, x0 = x1 - side;
    const float y0 = margin, y1 = y0 + side;
    std::vector<QuadVertex> frame, image;
    screen_rect(frame, x0 - 3, y0 - 3, x1 + 3, y1 + 3, {0.05f, 0.05f, 0.06f, 0.9f}, width, height);
    screen_rect(image, x0, y0, x1, y1, {1, 1, 1, 1}, width, height);
    draw_quads(frame, Mat4(1), 0, 0);
    draw_quads(image, Mat4(1), 0, minimap_color);
    glDisable(GL_BLEND);
}

// ---------------------------------------------------------------------------------------

Renderer::Renderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    // By order, this system's physics_step follows the physics world's (order 0), so it
    // records the placements each step has just written.
    impl_->init();
    engine.system<ScreenCoverPass>();
}

void ScreenCoverPass::render() {
    if (Renderer* r = engine_.find_system<Renderer>()) r->draw_cover();
}

Renderer::~Renderer() = default;

void Renderer::set_viewport(int width, int height) {
    impl_->width = std::max(1, width);
    impl_->height = std::max(1, height);
}
int Renderer::width() const {
    return impl_->width;
}
int Renderer::height() const {
    return impl_->height;
}

int Renderer::add_overlay_pass(OverlayPass pass) {
    impl_->overlays.emplace_back(impl_->next_overlay, std::move(pass));
    return impl_->next_overlay++;
}

void Renderer::remove_overlay_pass(int id) {
    std::erase_if(impl_->overlays, [id](const auto& o) { return o.first == id; });
}

void Renderer::set_cover_source(CoverSource source) {
    impl_->cover = std::move(source);
}

double Renderer::last_render_ms() const {
    return impl_->render_ms;
}

const Renderer::Stats& Renderer::stats() const {
    return impl_->stats;
}

std::optional<Vec2> Renderer::project(const Camera& camera, const Vec3& world) const {
    const float aspect = static_cast<float>(impl_->width) / static_cast<float>(impl_->height);
    const View v = make_view(
        camera.transform().position(), camera.transform().rotation(),
        impl_->perspective(camera.field_of_view, aspect, camera.near_clip, camera.far_clip),
        camera.far_clip);
    const Vec4 clip = v.view_proj * Vec4(world, 1);
    if (clip.w <= 0) return std::nullopt;
    return Vec2((clip.x / clip.w * 0.5f + 0.5f) * impl_->width,
                (0.5f - clip.y / clip.w * 0.5f) * impl_->height);
}

Mat4 Renderer::drawn_matrix(const SceneObject& object) {
    impl_->matrix_memo.clear();
    return impl_->render_matrix(object);
}

void Renderer::scene_staged(const std::vector<std::shared_ptr<SceneObject>>& objects) {
    impl_->assets.load_scene_assets(objects);
}

void Renderer::scene_unloading() {
    impl_->bodies.clear();
}

void Renderer::physics_step(float /*dt*/) {
    Impl& m = *impl_;
    ++m.steps;
    for (auto* body : m.engine.scene().all_components<RigidBody>()) {
        if (!body->is_active_and_enabled() || body->is_kinematic()) continue;
        const Transform& t = body->transform();
        auto [it, fresh] = m.bodies.try_emplace(body->object().id());
        BodyPose& p = it->second;
        const bool continuous = !fresh && p.step + 1 == m.steps;
        p.prev_position = continuous ? p.position : t.position();
        p.prev_rotation = continuous ? p.rotation : t.rotation();
        p.position = t.position();
        p.rotation = t.rotation();
        p.step = m.steps;
    }
    // Bodies that stopped moving or went away.
    std::erase_if(m.bodies, [&](const auto& e) { return e.second.step + 1 < m.steps; });
}

void Renderer::draw_cover() {
    Impl& m = *impl_;
    Color colour{0, 0, 0, 1};
    const float opacity = m.cover ? m.cover(colour) : screen_cover_opacity(m.engine, colour);
    if (!(opacity > 0.0f)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m.width, m.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<QuadVertex> q;
    m.screen_rect(q, 0, 0, static_cast<float>(m.width), static_cast<float>(m.height),
                  {colour.r, colour.g, colour.b, std::min(1.0f, opacity)}, m.width, m.height);
    m.draw_quads(q, Mat4(1), 0, 0);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void Renderer::render() {
    Impl& m = *impl_;
    const auto start = std::chrono::steady_clock::now();
    m.stats = {};
    m.matrix_memo.clear();
    m.resize_scene_target();

    std::vector<Camera*> cameras;
    for (auto* c : m.engine.scene().all_components<Camera>())
        if (c->is_active_and_enabled()) cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    m.stats.cameras = static_cast<int>(cameras.size());

    glBindFramebuffer(GL_FRAMEBUFFER, m.scene_fbo);
    glViewport(0, 0, m.width, m.height);
    if (cameras.empty()) {
        if (!m.warned_no_camera) log_warning("no enabled camera in the scene: nothing to draw");
        m.warned_no_camera = true;
        glClearColor(0.05f, 0.05f, 0.07f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    for (size_t i = 0; i < cameras.size(); ++i)
        m.draw_scene(*cameras[i], i == 0);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.scene_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, m.width, m.height, 0, 0, m.width, m.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m.width, m.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    m.draw_minimap();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m.width, m.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    for (size_t i = 0; i < m.overlays.size(); ++i) {
        auto pass = m.overlays[i].second;
        pass(m.width, m.height);
    }

    glBindVertexArray(0);
    m.render_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace te
