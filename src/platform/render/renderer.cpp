#include "platform/render/renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "platform/core/camera.h"
#include "platform/core/graphics_context.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/ui_cover.h"
#include "platform/physics/physics.h"
#include "platform/render/particle_pass.h"
#include "platform/render/render_context.h"
#include "platform/render/render_pass.h"
#include "platform/render/shadow_pass.h"

namespace te {

namespace {

using Clock = std::chrono::steady_clock;

// Placements of a dynamic body after the last two physics steps.
struct BodyPose {
    Vec3 prev_position, position;
    Quat prev_rotation, rotation;
    std::uint64_t step = 0;
};

}  // namespace

struct Renderer::Impl {
    RenderContext ctx;
    std::vector<std::unique_ptr<RenderPass>> passes;  // by order
    // The 3D view goes into a target of our own with a float depth buffer (multisampled when
    // the preset asks), then is copied to the window. A multisampled view drawn smaller than
    // the window is resolved into `resolve_fbo` first, at its own size: a resolving copy
    // cannot also scale.
    // Without multisampling the colour is a texture, which the copy may read to smooth edges;
    // a view drawn smaller than the window is smoothed at its own size into `smooth_fbo` (half
    // the pixels to look at) and then scaled up by a plain copy. Its stencil tells the pixels
    // on an edge from the rest, so only those pay for the blend.
    GLuint scene_fbo = 0, scene_color = 0, scene_depth = 0, scene_texture = 0, resolve_fbo = 0,
           resolve_color = 0, smooth_fbo = 0, smooth_texture = 0, smooth_stencil = 0;
    int scene_w = 0, scene_h = 0, scene_samples = 0;  // the views' size: the window's, scaled
    double render_ms = 0;
    Stats stats;
    Totals totals;
    bool timing = false;
    std::unordered_map<std::uint64_t, BodyPose> bodies;
    std::uint64_t steps = 0;
    // Each object's drawn placement in the frame `round`: entries stay from frame to frame
    // (no allocation in a steady frame) and count only for the round they were made in.
    struct Memo {
        std::uint64_t round = 0;
        Mat4 matrix{1.0f};
    };
    std::unordered_map<const SceneObject*, Memo> matrix_memo;
    std::uint64_t memo_round = 1;
    bool warned_no_camera = false;
    // The camera whose view the scene target still holds (a parking switches the driving
    // camera off for seconds while its bar fills: the player keeps seeing the parked car
    // rather than an empty screen). Reads empty once that camera goes with its scene.
    Ref<Camera> kept_view;
    std::vector<Camera*> cameras;
    std::vector<std::uint32_t> opaque, clear;
    // This frame's part of the window under an opaque UI rectangle (empty: none), and the
    // parts of the view target left undrawn there: the view's own pixels, kept clear of what
    // the edge smoothing and the scaled copy read beside them, and the smoothed copy's.
    UiCover cover;
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // GL pixels from the bottom left
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        bool contains(const Box& b) const {
            return b.empty() || (x0 <= b.x0 && y0 <= b.y0 && b.x1 <= x1 && b.y1 <= y1);
        }
    };
    Box view_skip, smooth_skip, kept_skip;
    void find_cover();
    // Runs `draw` once with the scissor around `skip` in a w x h target: over all of it when
    // `skip` is empty, else once for each band beside it.
    template <class F>
    static void around(const Box& skip, int w, int h, F&& draw) {
        if (skip.empty()) {
            draw();
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        const Box bands[4] = {{0, 0, w, skip.y0},
                              {0, skip.y1, w, h},
                              {0, skip.y0, skip.x0, skip.y1},
                              {skip.x1, skip.y0, w, skip.y1}};
        for (const Box& b : bands)
            if (!b.empty()) {
                glScissor(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
                draw();
            }
        glDisable(GL_SCISSOR_TEST);
    }

    explicit Impl(Engine& e) : ctx(e) {
        ctx.placement = [this](const SceneObject& o) { return render_matrix(o); };
        totals.passes.push_back({"views"});
        totals.passes.push_back({"copy"});
    }
    ~Impl() {
        passes.clear();
        if (!graphics_context_alive()) return;
        glDeleteFramebuffers(1, &scene_fbo);
        glDeleteRenderbuffers(1, &scene_color);
        glDeleteRenderbuffers(1, &scene_depth);
        glDeleteFramebuffers(1, &resolve_fbo);
        glDeleteRenderbuffers(1, &resolve_color);
        glDeleteTextures(1, &scene_texture);
        glDeleteFramebuffers(1, &smooth_fbo);
        glDeleteTextures(1, &smooth_texture);
        glDeleteRenderbuffers(1, &smooth_stencil);
    }

    void resize_scene_target();
    Mat4 render_matrix(const SceneObject& object);
    Mat4 local_matrix(const Transform& t) const;
    View camera_view(const Camera& camera);
    void draw_view(const Camera& camera, bool first);

    // Runs `work` as the pass at `slot` of the totals: its draws and (with timing) its time.
    template <class F>
    void measured(std::size_t slot, F&& work) {
        const DrawCounters before = ctx.counters;
        const Clock::time_point start = timing ? Clock::now() : Clock::time_point{};
        work();
        PassTotals& t = totals.passes[slot];
        if (timing) {
            glFinish();
            t.ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        t.draw_calls += ctx.counters.draw_calls - before.draw_calls;
        t.triangles += ctx.counters.triangles - before.triangles;
    }
    static constexpr std::size_t kViews = 0, kCopy = 1;
    std::size_t slot_of(std::size_t pass_index) const { return pass_index + 2; }
};

void Renderer::Impl::find_cover() {
    cover = {};
    view_skip = smooth_skip = {};
    if (const auto& source = ctx.engine.state<UiCoverSource>(); source.find) cover = source.find();
    if (cover.width != ctx.width || cover.height != ctx.height || cover.empty()) {
        cover = {};
        return;
    }
    // Into the view's pixels (GL rows run up), only those wholly inside, less a margin:
    // the smoothing reads up to 4 texels along an edge, the scaled copy 1 beside.
    const double sx = static_cast<double>(scene_w) / ctx.width,
                 sy = static_cast<double>(scene_h) / ctx.height;
    auto inside = [&](int margin) {
        Box b;
        b.x0 = static_cast<int>(std::ceil(cover.x0 * sx)) + margin;
        b.x1 = static_cast<int>(std::floor(cover.x1 * sx)) - margin;
        b.y0 = static_cast<int>(std::ceil((ctx.height - cover.y1) * sy)) + margin;
        b.y1 = static_cast<int>(std::floor((ctx.height - cover.y0) * sy)) - margin;
        return b.empty() ? Box{} : b;
    };
    smooth_skip = inside(2);
    view_skip = inside(8);
}

void Renderer::Impl::resize_scene_target() {
    const int samples = std::max(1, ctx.settings.samples);
    const float scale = std::clamp(ctx.settings.render_scale, 0.25f, 1.0f);
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(ctx.width) * scale)));
    const int h =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(ctx.height) * scale)));
    const bool smooth =
        samples <= 1 && ctx.settings.smooth_edges && (w != ctx.width || h != ctx.height);
    if (scene_fbo && scene_w == w && scene_h == h && scene_samples == samples &&
        (smooth_fbo != 0) == smooth)
        return;
    if (!scene_fbo) {
        glGenFramebuffers(1, &scene_fbo);
        glGenRenderbuffers(1, &scene_color);
        glGenRenderbuffers(1, &scene_depth);
    }
    scene_w = w;
    scene_h = h;
    scene_samples = samples;
    kept_view.reset();
    if (samples > 1) {
        glBindRenderbuffer(GL_RENDERBUFFER, scene_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, scene_w, scene_h);
    } else {
        if (!scene_texture) glGenTextures(1, &scene_texture);
        glBindTexture(GL_TEXTURE_2D, scene_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, scene_w, scene_h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, scene_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0,
                                     GL_DEPTH32F_STENCIL8, scene_w, scene_h);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
    if (samples > 1)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  scene_color);
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_texture,
                               0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              scene_depth);
    if (samples > 1 && (w != ctx.width || h != ctx.height)) {
        if (!resolve_fbo) {
            glGenFramebuffers(1, &resolve_fbo);
            glGenRenderbuffers(1, &resolve_color);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, resolve_color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolve_color);
    } else if (resolve_fbo) {
        glDeleteFramebuffers(1, &resolve_fbo);
        glDeleteRenderbuffers(1, &resolve_color);
        resolve_fbo = resolve_color = 0;
    }
    if (smooth) {
        if (!smooth_fbo) {
            glGenFramebuffers(1, &smooth_fbo);
            glGenTextures(1, &smooth_texture);
            glGenRenderbuffers(1, &smooth_stencil);
        }
        glBindTexture(GL_TEXTURE_2D, smooth_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, smooth_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, smooth_texture,
                               0);
        glBindRenderbuffer(GL_RENDERBUFFER, smooth_stencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  smooth_stencil);
    } else if (smooth_fbo) {
        glDeleteFramebuffers(1, &smooth_fbo);
        glDeleteTextures(1, &smooth_texture);
        glDeleteRenderbuffers(1, &smooth_stencil);
        smooth_fbo = smooth_texture = smooth_stencil = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Mat4 Renderer::Impl::local_matrix(const Transform& t) const {
    return glm::translate(Mat4(1), t.local_position()) * glm::mat4_cast(t.local_rotation()) *
           glm::scale(Mat4(1), t.local_scale());
}

// The placement to draw: dynamic bodies between their last two physics states, everything
// else where it is now (children follow their drawn parent).
Mat4 Renderer::Impl::render_matrix(const SceneObject& object) {
    Memo& memo = matrix_memo[&object];
    if (memo.round == memo_round) return memo.matrix;
    Mat4 m;
    auto body = bodies.find(object.id());
    const Transform& t = object.transform();
    if (body != bodies.end() && body->second.step == steps &&
        t.position() == body->second.position && t.rotation() == body->second.rotation) {
        const float a = ctx.engine.time().fixed_step_fraction();
        const BodyPose& p = body->second;
        m = glm::translate(Mat4(1), glm::mix(p.prev_position, p.position, a)) *
            glm::mat4_cast(glm::slerp(p.prev_rotation, p.rotation, a)) *
            glm::scale(Mat4(1), t.lossy_scale());
    } else if (object.parent()) {
        m = render_matrix(*object.parent()) * local_matrix(t);
    } else {
        m = local_matrix(t);
    }
    memo.round = memo_round;  // (a parent added meanwhile leaves references in place)
    memo.matrix = m;
    return m;
}

View Renderer::Impl::camera_view(const Camera& camera) {
    // Through render_matrix: a camera riding on a moving body moves with its drawn placement.
    const Mat4 m = render_matrix(camera.object());
    const Quat rotation = glm::normalize(glm::quat_cast(glm::mat3(
        glm::normalize(Vec3(m[0])), glm::normalize(Vec3(m[1])), glm::normalize(Vec3(m[2])))));
    const float aspect = static_cast<float>(ctx.width) / static_cast<float>(ctx.height);
    return make_view(
        Vec3(m[3]), rotation,
        ctx.perspective(camera.field_of_view, aspect, camera.near_clip, camera.far_clip),
        camera.near_clip, camera.far_clip, ctx.zero_to_one);
}

void Renderer::Impl::draw_view(const Camera& camera, bool first) {
    ViewFrame frame{camera, camera_view(camera), ctx.look(&camera), {}, first};
    // The preset's view distance: fog closes before it, so nothing pops out of the clear air.
    const float reach = ctx.settings.view_distance;
    if (reach < frame.view.far_clip) {
        frame.look.fog = true;
        frame.look.fog_end = std::min(frame.look.fog_end, reach);
        frame.look.fog_start = std::min(frame.look.fog_start, frame.look.fog_end * 0.6f);
    }
    frame.lighting.sun = ctx.find_sun();
    frame.lighting.point_lights = ctx.settings.point_lights;
    for (std::size_t i = 0; i < passes.size(); ++i)
        measured(slot_of(i), [&] { passes[i]->before_view(ctx, frame); });

    measured(kViews, [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
        glViewport(0, 0, scene_w, scene_h);
        glDepthMask(GL_TRUE);
        glClearDepth(ctx.depth_clear());
        glClearStencil(0);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (!view_skip.empty()) {
            // Under an opaque UI rectangle the depth starts at the near plane: nothing there
            // passes the depth test, so nothing there is shaded, not even the sky.
            glEnable(GL_SCISSOR_TEST);
            glScissor(view_skip.x0, view_skip.y0, view_skip.x1 - view_skip.x0,
                      view_skip.y1 - view_skip.y0);
            glClearDepth(1.0 - ctx.depth_clear());
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(ctx.depth_less());

        ctx.cull(frame.view, opaque, false, std::min(reach, frame.view.far_clip) * 1.0f);
        stats.meshes += static_cast<int>(opaque.size());
        clear.clear();
        for (std::uint32_t i : opaque)
            if (ctx.items()[i].see_through) clear.push_back(i);
        std::erase_if(opaque, [&](std::uint32_t i) { return ctx.items()[i].see_through; });

        ctx.set_lighting(frame.view, frame.look, frame.lighting);
        ctx.draw_lit(opaque, true);
        ctx.warm_point_lights(opaque, 0);
        // The sky fills the frame behind everything.
        if (first) ctx.draw_sky(frame.view, frame.look, frame.lighting.sun);

        const Vec3 eye = frame.view.position;
        std::sort(clear.begin(), clear.end(), [&](std::uint32_t a, std::uint32_t b) {
            return glm::distance(ctx.items()[a].centre, eye) >
                   glm::distance(ctx.items()[b].centre, eye);
        });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        ctx.draw_lit(clear, false);
        ctx.warm_point_lights(clear, 1);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    });

    for (std::size_t i = 0; i < passes.size(); ++i)
        measured(slot_of(i), [&] { passes[i]->in_view(ctx, frame); });
}

// ---------------------------------------------------------------------------------------

Renderer::Renderer(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    // By order, this system's physics_step follows the physics world's (order 0), so it
    // records the placements each step has just written.
    add_pass(std::make_unique<ShadowPass>());
    add_pass(std::make_unique<ParticlePass>());
    engine.system<RenderOverUi>();
}

void RenderOverUi::render() {
    if (Renderer* r = engine_.find_system<Renderer>()) r->render_over_ui();
}

Renderer::~Renderer() = default;

void Renderer::set_viewport(int width, int height) {
    impl_->ctx.width = std::max(1, width);
    impl_->ctx.height = std::max(1, height);
}
int Renderer::width() const {
    return impl_->ctx.width;
}
int Renderer::height() const {
    return impl_->ctx.height;
}

void Renderer::set_graphics(const GraphicsSettings& settings) {
    impl_->ctx.settings = settings;
}
const GraphicsSettings& Renderer::graphics() const {
    return impl_->ctx.settings;
}

double Renderer::measure_fill_ms() {
    Impl& m = *impl_;
    const GraphicsSettings kept = m.ctx.settings;
    m.ctx.settings.samples = 1;
    m.ctx.settings.render_scale = 1;
    m.resize_scene_target();
    View view = make_view(Vec3(0), Quat(1, 0, 0, 0), m.ctx.perspective(60, 1, 0.3f, 100), 0.3f, 100,
                          m.ctx.zero_to_one);
    const Look look = m.ctx.look(nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, m.scene_fbo);
    glViewport(0, 0, m.scene_w, m.scene_h);
    glClearDepth(m.ctx.depth_clear());
    auto layers = [&](int n) {
        for (int i = 0; i < n; ++i) {
            glClear(GL_DEPTH_BUFFER_BIT);
            m.ctx.draw_sky(view, look, m.ctx.find_sun());
        }
        glFinish();
    };
    layers(1);  // the shaders' first use compiles them
    constexpr int kLayers = 6;
    const auto start = Clock::now();
    layers(kLayers);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m.ctx.settings = kept;
    return ms / kLayers;
}

RenderPass& Renderer::add_pass(std::unique_ptr<RenderPass> pass) {
    Impl& m = *impl_;
    const int order = pass->order();
    auto at = std::upper_bound(m.passes.begin(), m.passes.end(), order,
                               [](int o, const auto& p) { return o < p->order(); });
    const auto index = static_cast<std::size_t>(at - m.passes.begin());
    RenderPass& added = **m.passes.insert(at, std::move(pass));
    m.totals.passes.insert(m.totals.passes.begin() + static_cast<std::ptrdiff_t>(m.slot_of(index)),
                           PassTotals{added.name()});
    return added;
}

RenderPass* Renderer::find_pass(std::string_view name) const {
    for (const auto& p : impl_->passes)
        if (name == p->name()) return p.get();
    return nullptr;
}

double Renderer::last_render_ms() const {
    return impl_->render_ms;
}

const Renderer::Stats& Renderer::stats() const {
    return impl_->stats;
}

const Renderer::Totals& Renderer::totals() const {
    return impl_->totals;
}

void Renderer::set_pass_timing(bool on) {
    impl_->timing = on;
}
bool Renderer::pass_timing() const {
    return impl_->timing;
}

std::optional<Vec2> Renderer::project(const Camera& camera, const Vec3& world) const {
    const RenderContext& c = impl_->ctx;
    const float aspect = static_cast<float>(c.width) / static_cast<float>(c.height);
    const View v =
        make_view(camera.transform().position(), camera.transform().rotation(),
                  c.perspective(camera.field_of_view, aspect, camera.near_clip, camera.far_clip),
                  camera.near_clip, camera.far_clip, c.zero_to_one);
    const Vec4 clip = v.view_proj * Vec4(world, 1);
    if (clip.w <= 0) return std::nullopt;
    return Vec2((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(c.width),
                (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(c.height));
}

Mat4 Renderer::drawn_matrix(const SceneObject& object) {
    ++impl_->memo_round;
    return impl_->render_matrix(object);
}

void Renderer::scene_staged(const std::vector<std::shared_ptr<SceneObject>>& objects) {
    impl_->ctx.assets.load_scene_assets(objects);
}

void Renderer::scene_unloading() {
    impl_->bodies.clear();
    impl_->matrix_memo.clear();  // the scene's objects go
    for (auto& p : impl_->passes)
        p->scene_changed(impl_->ctx);
}

void Renderer::physics_step(float /*dt*/) {
    Impl& m = *impl_;
    ++m.steps;
    for (auto* body : m.ctx.engine.scene().components<RigidBody>()) {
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

void Renderer::render_over_ui() {
    Impl& m = *impl_;
    const DrawCounters before = m.ctx.counters;
    for (std::size_t i = 0; i < m.passes.size(); ++i)
        m.measured(m.slot_of(i), [&] { m.passes[i]->over_ui(m.ctx); });
    glBindVertexArray(0);
    m.stats.draw_calls += m.ctx.counters.draw_calls - before.draw_calls;
    m.stats.triangles += m.ctx.counters.triangles - before.triangles;
}

void Renderer::render() {
    Impl& m = *impl_;
    RenderContext& ctx = m.ctx;
    const auto start = Clock::now();
    m.stats = {};
    const DrawCounters before = ctx.counters;
    ++m.totals.frames;
    ++m.memo_round;
    m.resize_scene_target();
    m.find_cover();
    ctx.collect();

    m.cameras.clear();
    for (auto* c : ctx.engine.scene().components<Camera>())
        if (c->is_active_and_enabled()) m.cameras.push_back(c);
    stable_sort_few(m.cameras.begin(), m.cameras.end(),
                    [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    m.stats.cameras = static_cast<int>(m.cameras.size());

    // Cameras switched off for a while (not gone with their scene): the last view stays shown.
    const bool show_kept = m.cameras.empty() && m.kept_view && m.view_skip.contains(m.kept_skip);
    if (m.cameras.empty() && !show_kept) {
        // No view to copy: the window itself is cleared.
        ctx.engine.state<DeferredPresent>().run();
        if (!m.warned_no_camera) log_warning("no enabled camera in the scene: nothing to draw");
        m.warned_no_camera = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, ctx.width, ctx.height);
        glClearColor(0.05f, 0.05f, 0.07f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    for (std::size_t i = 0; i < m.cameras.size(); ++i)
        m.draw_view(*m.cameras[i], i == 0);
    if (!m.cameras.empty() && m.kept_view.get() != m.cameras.front())
        m.kept_view = m.cameras.front();
    if (!m.cameras.empty()) m.kept_skip = m.view_skip;

    // The last frame's swap, held back while this frame's view was submitted.
    ctx.engine.state<DeferredPresent>().run();
    m.measured(Impl::kCopy, [&] {
        if (m.cameras.empty() && !show_kept) return;
        GLuint from = m.scene_fbo;
        // The window under the cover: the UI fills it.
        Impl::Box window_skip;
        if (!m.cover.empty())
            window_skip = {m.cover.x0, ctx.height - m.cover.y1, m.cover.x1,
                           ctx.height - m.cover.y0};
        if (m.scene_samples <= 1 && ctx.settings.smooth_edges) {
            glBindFramebuffer(GL_FRAMEBUFFER, m.smooth_fbo);  // 0, the window: the same size
            glViewport(0, 0, m.scene_w, m.scene_h);
            if (!m.smooth_fbo) {  // straight into the window, which has no stencil of ours
                Impl::around(window_skip, m.scene_w, m.scene_h,
                             [&] { ctx.draw_smoothed(m.scene_texture, m.scene_w, m.scene_h); });
                return;
            }
            // The pixels without an edge copied, marking the stencil; the rest smoothed.
            using Pass = RenderContext::SmoothPass;
            glClearStencil(0);
            glClear(GL_STENCIL_BUFFER_BIT);
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_ALWAYS, 1, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            Impl::around(m.smooth_skip, m.scene_w, m.scene_h, [&] {
                ctx.draw_smoothed(m.scene_texture, m.scene_w, m.scene_h, Pass::find);
            });
            glStencilFunc(GL_EQUAL, 0, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            Impl::around(m.smooth_skip, m.scene_w, m.scene_h, [&] {
                ctx.draw_smoothed(m.scene_texture, m.scene_w, m.scene_h, Pass::blend);
            });
            glDisable(GL_STENCIL_TEST);
            from = m.smooth_fbo;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        if (m.resolve_fbo) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.resolve_fbo);
            glBlitFramebuffer(0, 0, m.scene_w, m.scene_h, 0, 0, m.scene_w, m.scene_h,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m.resolve_fbo);
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool scaled = m.scene_w != ctx.width || m.scene_h != ctx.height;
        // Blits are scissored: the same copy, leaving out the window under the cover.
        Impl::around(window_skip, ctx.width, ctx.height, [&] {
            glBlitFramebuffer(0, 0, m.scene_w, m.scene_h, 0, 0, ctx.width, ctx.height,
                              GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
        });
    });
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, ctx.width, ctx.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    for (std::size_t i = 0; i < m.passes.size(); ++i)
        m.measured(m.slot_of(i), [&] { m.passes[i]->after_views(ctx); });

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, ctx.width, ctx.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    m.stats.draw_calls = ctx.counters.draw_calls - before.draw_calls;
    m.stats.triangles = ctx.counters.triangles - before.triangles;
    m.render_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace te
