/*
 * Blends one window-sized quad over the finished picture, in the colour and opacity its source
 * gives for this frame.
 */
#include "platform/render/cover_pass.h"

#include <algorithm>

namespace te {

void CoverPass::over_ui(RenderContext& ctx) {
    Color colour{0, 0, 0, 1};
    const float opacity = source_ ? source_(colour) : 0.0f;
    // The negated test also catches a NaN opacity, which a plain "opacity <= 0" would let through
    // to the draw.
    if (!(opacity > 0.0f)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, ctx.width, ctx.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    quad_.clear();
    RenderContext::screen_rect(
        quad_, 0, 0, static_cast<float>(ctx.width), static_cast<float>(ctx.height),
        {colour.r, colour.g, colour.b, std::min(1.0f, opacity)}, ctx.width, ctx.height);
    ctx.draw_quads(quad_, Mat4(1), QuadShape::textured, 0);
    glDisable(GL_BLEND);
}

}  // namespace te
