#include "platform/render/particle_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/core/effects.h"
#include "platform/core/scene.h"

namespace te {

void ParticlePass::in_view(RenderContext& ctx, ViewFrame& frame) {
    quads_.clear();
    const Mat4 inv_view = glm::inverse(frame.view.view);
    const Vec3 right(inv_view[0]), up(inv_view[1]);
    for (auto* e : ctx.engine.scene().all_components<Explosion>()) {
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
        const int all = std::clamp(e->particles, 0, 4096);
        const int n = all > 0 ? std::max(1, static_cast<int>(std::ceil(static_cast<float>(all) *
                                                                       ctx.settings.particles)))
                              : 0;
        // Fewer particles, a little larger, so a burst keeps its size on screen.
        const float grow = n > 0 ? std::sqrt(static_cast<float>(all) / static_cast<float>(n)) : 1;
        for (int i = 0; i < n; ++i) {
            const float z = next() * 2 - 1, a = next() * 6.2831853f, speed = 0.5f + next() * 0.5f;
            const float s = std::sqrt(std::max(0.0f, 1 - z * z));
            Vec3 dir(s * std::cos(a), std::abs(z) * 0.8f + 0.2f, s * std::sin(a));
            const float travel = 1 - (1 - t) * (1 - t);  // fast out, slowing down
            const Vec3 p = origin + dir * (e->radius * speed * travel) + Vec3(0, t * t * 1.5f, 0);
            const float size = e->particle_size * (0.6f + 1.4f * t) * (0.7f + 0.6f * next()) *
                               std::min(grow, 1.6f);
            const Vec3 hot(e->color.r, e->color.g, e->color.b);
            const Vec3 smoke(0.25f, 0.22f, 0.2f);
            const Vec3 c = glm::mix(hot * 1.3f, smoke, std::clamp(t * 1.4f, 0.0f, 1.0f));
            const Vec4 colour(c, (1 - t) * e->color.a);
            const Vec3 r = right * size * 0.5f, u = up * size * 0.5f;
            const QuadVertex q0{Vec4(p - r - u, 1), {0, 0}, colour};
            const QuadVertex q1{Vec4(p + r - u, 1), {1, 0}, colour};
            const QuadVertex q2{Vec4(p + r + u, 1), {1, 1}, colour};
            const QuadVertex q3{Vec4(p - r + u, 1), {0, 1}, colour};
            quads_.insert(quads_.end(), {q0, q1, q2, q0, q2, q3});
        }
    }
    if (quads_.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    ctx.draw_quads(quads_, frame.view.view_proj, QuadShape::soft_disc, 0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace te
