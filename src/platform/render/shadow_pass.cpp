#include "platform/render/shadow_pass.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/camera.h"
#include "platform/core/graphics_context.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace te {

namespace {

// Ground slabs, roads and water lie flat under everything else: their shadow would fall
// below them, where nothing is seen, yet they would cover the whole map.
void drop_ground(const RenderContext& ctx, std::vector<std::uint32_t>& chosen) {
    std::erase_if(chosen, [&](std::uint32_t i) {
        const Vec3& h = ctx.items()[i].half;
        return h.y <= 1.0f && h.y * 20 < std::max(h.x, h.z);
    });
}

// Flattens onto the level plane y = h along the light's way `d` (d.y < 0).
Mat4 flatten(const Vec3& d, float h) {
    Mat4 m(1);
    m[1] = Vec4(-d.x / d.y, 0, -d.z / d.y, 0);  // what y contributes
    m[3] = Vec4(d.x / d.y * h, h, d.z / d.y * h, 1);
    return m;
}

}  // namespace

ShadowPass::~ShadowPass() {
    if (!graphics_context_alive()) return;
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &map_);
}

void ShadowPass::make_map(int size) {
    if (map_ && size == size_) return;
    if (!map_) {
        glGenTextures(1, &map_);
        glGenFramebuffers(1, &fbo_);
    }
    size_ = size;
    glBindTexture(GL_TEXTURE_2D, map_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShadowPass::before_view(RenderContext& ctx, ViewFrame& frame) {
    const Sun& sun = frame.lighting.sun;
    const float distance =
        std::min({frame.look.shadow_distance, ctx.settings.shadow_distance, frame.view.far_clip});
    if (!sun.on || !sun.shadows || distance <= 0 || ctx.settings.shadow_size <= 0) return;
    if (ctx.settings.planar_shadows) return;  // drawn into the view itself (in_view)
    make_map(ctx.settings.shadow_size);

    // The sphere around the slice of the view from the near plane to the shadow distance: its
    // size depends on the lens only, so the map's texels keep their size as the camera turns.
    const float aspect = static_cast<float>(ctx.width) / static_cast<float>(ctx.height);
    const float ty =
        std::tan(glm::radians(std::clamp(frame.camera.field_of_view, 1.0f, 179.0f)) / 2);
    const float k2 = ty * ty * (1 + aspect * aspect);  // squared spread of a corner per metre
    const float n = std::min(frame.view.near_clip, distance), d = distance;
    const float along =
        std::clamp((d * d * (1 + k2) - n * n * (1 + k2)) / std::max(2 * (d - n), 1e-3f), n, d);
    const float radius = std::ceil(std::sqrt(
        std::max((d - along) * (d - along) + d * d * k2, (along - n) * (along - n) + n * n * k2)));
    const Vec3 dir = sun.direction;
    Vec3 centre = frame.view.position + frame.view.forward * along;
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 light_view = glm::lookAt(Vec3(0), dir, up);
    // Whole shadow texels only, so the shadows do not crawl as the camera moves.
    const float texel = 2 * radius / static_cast<float>(size_);
    Vec3 ls = Vec3(light_view * Vec4(centre, 1));
    ls.x = std::floor(ls.x / texel) * texel;
    ls.y = std::floor(ls.y / texel) * texel;
    centre = Vec3(glm::inverse(light_view) * Vec4(ls, 1));
    const float depth_range = 400.0f;  // tall objects up-sun still cast into the sphere
    light_view = glm::lookAt(centre - dir * depth_range, centre, up);
    const Mat4 proj =
        ctx.zero_to_one
            ? glm::orthoRH_ZO(-radius, radius, -radius, radius, 0.1f, depth_range + radius)
            : glm::ortho(-radius, radius, -radius, radius, 0.1f, depth_range + radius);
    View light;
    light.view = light_view;
    light.proj = proj;
    light.view_proj = proj * light_view;
    light.position = centre;
    light.frustum = Frustum::of(light.view_proj, ctx.zero_to_one);
    ctx.cull(light, chosen_, true);
    drop_ground(ctx, chosen_);

    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size_, size_);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);  // both faces: thin shapes and models still cast
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    ctx.draw_depth(chosen_, light.view_proj);
    glDisable(GL_POLYGON_OFFSET_FILL);

    // Into texture space: x, y from [-1, 1] to [0, 1]; z too unless clip control did it.
    Mat4 bias(1);
    bias = glm::translate(bias, Vec3(0.5f, 0.5f, ctx.zero_to_one ? 0.0f : 0.5f));
    bias = glm::scale(bias, Vec3(0.5f, 0.5f, ctx.zero_to_one ? 1.0f : 0.5f));
    Lighting& l = frame.lighting;
    l.shadows = true;
    l.light_matrix = bias * light.view_proj;
    l.shadow_map = map_;
    l.shadow_texel = 1.0f / static_cast<float>(size_);
    l.shadow_taps = ctx.settings.shadow_taps;
    l.shadow_distance = distance;
}

}  // namespace te

namespace te {

// Shadows without a map: every caster near the camera flattened onto the ground under it,
// darkening each pixel once (stencil), drawn into the view after its meshes. They fall on the
// ground only, which is what a cheap frame needs to read: where things stand and which way
// the light comes from.
void ShadowPass::in_view(RenderContext& ctx, ViewFrame& frame) {
    const Sun& sun = frame.lighting.sun;
    const float distance =
        std::min({frame.look.shadow_distance, ctx.settings.shadow_distance, frame.view.far_clip});
    if (!ctx.settings.planar_shadows || !sun.on || !sun.shadows || distance <= 0) return;
    if (sun.direction.y > -0.2f) return;  // a low sun would stretch them across the land
    ctx.cull(frame.view, chosen_, true, distance);
    drop_ground(ctx, chosen_);
    if (chosen_.empty()) return;
    models_.clear();
    for (std::uint32_t i : chosen_) {
        const DrawItem& it = ctx.items()[i];
        const float bottom = it.centre.y - it.half.y;
        float ground = bottom;
        auto known = ground_.find(it.object);
        if (!it.moving && known != ground_.end()) {
            ground = known->second;
        } else {
            // The first thing under the object's middle (its own collider is started inside).
            RaycastHit hit;
            const Vec3 from(it.centre.x, bottom + 0.5f, it.centre.z);
            if (raycast(ctx.engine.scene(), from, Vec3(0, -1, 0), 30.0f, ~0, &hit))
                ground = hit.point.y;
            if (!it.moving) ground_[it.object] = ground;
        }
        models_.push_back(flatten(sun.direction, ground + 0.03f) * it.model);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(ctx.depth_less());
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Thinning out over the last quarter of the distance: no line where they stop.
    ctx.draw_flat(chosen_, models_, Vec4(0.02f, 0.03f, 0.05f, 0.42f),
                  Vec2(distance * 0.75f, distance));
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
}

void ShadowPass::scene_changed(RenderContext& /*context*/) {
    ground_.clear();
}

}  // namespace te
