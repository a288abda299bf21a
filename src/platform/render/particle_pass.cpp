/*
 * Draws explosions and emitter particles as soft discs that face the camera. An explosion stores
 * no particles: its burst is worked out afresh for each view from its seed and age. Emitters do
 * store theirs, and they are advanced only on a frame's first view, before their quads are built,
 * so further views show the same moment without ageing them twice. Everything ends in two lists,
 * one blended as smoke and one added as glow, rebuilt for each view because the quads follow its
 * camera.
 */
#include "platform/render/particle_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/core/effects.h"
#include "platform/core/scene.h"

namespace te {

namespace {

// Steps the xorshift state in place and returns its low 24 bits, few enough for a float to hold
// exactly, as a number from 0 to 1 inclusive. A state of 0 stays 0 and yields only zeros.
float unit(std::uint32_t& h) {
    h ^= h << 13;
    h ^= h >> 17;
    h ^= h << 5;
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
}

Vec3 colour_of(const Color& c) {
    return {c.r, c.g, c.b};
}

}  // namespace

void ParticlePass::advance_emitters(RenderContext& ctx) {
    const double now = ctx.engine.time().now();
    for (auto* e : ctx.engine.scene().components<ParticleEmitter>()) {
        const bool live = e->is_active_and_enabled();
        // Seconds since the last advance: none on the first, and a long stall (a pause, a
        // hidden emitter) does not fire a backlog.
        const float dt = e->updated_at < 0
                             ? 0.0f
                             : static_cast<float>(std::clamp(now - e->updated_at, 0.0, 0.1));
        e->updated_at = now;
        auto& ps = e->particles;
        for (auto& p : ps) {
            p.age += dt;
            // The floor at 0 stops strong drag from reversing a particle: drag 15 over 0.1 s would
            // otherwise give a factor of -0.5.
            p.velocity *= std::max(0.0f, 1 - e->drag * dt);
            p.velocity.y -= e->gravity * dt;
            p.position += p.velocity * dt;
        }
        std::erase_if(ps, [](const ParticleEmitter::Particle& p) { return p.age >= p.life; });
        // A disabled emitter loses its particles at once; with emitters switched off in the
        // settings, those already out live on to their end. Either way the owed fraction is
        // dropped.
        if (!live || !ctx.settings.emitters) {
            if (!live) ps.clear();
            e->owed = 0;
            continue;
        }
        const Transform& t = e->transform();
        int count = 0;
        if (e->burst_pending) {
            count += std::max(0, e->burst);
            e->burst_pending = false;
        }
        // Fractions of a particle carry over between frames: rate 30 at 0.016 s adds 0.48 a frame,
        // so the third frame reaches 1.44, emits one and keeps 0.44.
        e->owed += std::max(0.0f, e->rate) * std::clamp(e->emission, 0.0f, 1.0f) * dt;
        count += static_cast<int>(e->owed);
        e->owed -= std::floor(e->owed);
        // Negative if max_particles was lowered below the number alive; the loop then does not
        // run. Particles that find no room are dropped, not owed.
        const int room = std::clamp(e->max_particles, 0, 4096) - static_cast<int>(ps.size());
        count = std::min(count, room);
        for (int i = 0; i < count; ++i) {
            // A reference, so the emitter's random sequence goes on from frame to frame.
            std::uint32_t& h = e->rng;
            const Vec3 local(e->box.x * (unit(h) * 2 - 1), e->box.y * (unit(h) * 2 - 1),
                             e->box.z * (unit(h) * 2 - 1));
            const Vec3 jitter(unit(h) * 2 - 1, unit(h) * 2 - 1, unit(h) * 2 - 1);
            ParticleEmitter::Particle p;
            // Stored in world space, so particles already out do not follow the emitter when it
            // moves or turns.
            p.position = t.transform_point(local);
            p.velocity = t.transform_direction(e->velocity) + jitter * e->spread;
            p.age = 0;
            // From 0.7 to 1.3 times the set lifetime. The minimum keeps the later division by life
            // away from zero.
            p.life = std::max(0.05f, e->lifetime * (0.7f + 0.6f * unit(h)));
            p.size = 0.75f + 0.5f * unit(h);
            ps.push_back(p);
        }
    }
}

void ParticlePass::in_view(RenderContext& ctx, ViewFrame& frame) {
    quads_.clear();
    smoke_.clear();
    const Mat4 inv_view = glm::inverse(frame.view.view);
    // The first two columns of the inverse view matrix are the camera's right and up axes in the
    // world.
    const Vec3 right(inv_view[0]), up(inv_view[1]);
    for (auto* e : ctx.engine.scene().components<Explosion>()) {
        if (!e->is_active_and_enabled()) continue;
        const double age = e->age();
        // Rejecting a duration of 0 or less here makes the division below sound and keeps t from 0
        // up to 1.
        if (age < 0 || age >= e->duration || e->duration <= 0) continue;
        const float t = static_cast<float>(age / e->duration);
        const Vec3 origin = e->transform().position();
        // Each particle's direction comes from a small integer hash: the same burst every run.
        std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(e->seed);
        auto next = [&h]() { return unit(h); };
        const int all = std::clamp(e->particles, 0, 4096);
        // Rounded up and at least 1, so a low setting never removes a burst entirely. 40 particles
        // at 0.35 become 14, and grow is sqrt(40 / 14) = 1.69, which the size below caps at 1.6;
        // the root is there because a disc's area goes with the square of its size.
        const int n = all > 0 ? std::max(1, static_cast<int>(std::ceil(static_cast<float>(all) *
                                                                       ctx.settings.particles)))
                              : 0;
        // Fewer particles, a little larger, so a burst keeps its size on screen.
        const float grow = n > 0 ? std::sqrt(static_cast<float>(all) / static_cast<float>(n)) : 1;
        for (int i = 0; i < n; ++i) {
            // Each particle takes four numbers in a fixed order, the last for its size. An added
            // or moved draw would change the look of the whole burst.
            const float z = next() * 2 - 1, a = next() * 6.2831853f, speed = 0.5f + next() * 0.5f;
            const float s = std::sqrt(std::max(0.0f, 1 - z * z));
            // A direction on the unit sphere with its height folded upwards into 0.2..1, so
            // nothing is thrown down.
            Vec3 dir(s * std::cos(a), std::abs(z) * 0.8f + 0.2f, s * std::sin(a));
            // Halfway through its life a particle has covered 0.75 of its way.
            const float travel = 1 - (1 - t) * (1 - t);  // fast out, slowing down
            const Vec3 p = origin + dir * (e->radius * speed * travel) + Vec3(0, t * t * 1.5f, 0);
            const float size = e->particle_size * (0.6f + 1.4f * t) * (0.7f + 0.6f * next()) *
                               std::min(grow, 1.6f);
            const Vec3 hot(e->color.r, e->color.g, e->color.b);
            const Vec3 smoke(0.25f, 0.22f, 0.2f);
            // Fully smoke-coloured from t = 1 / 1.4, about 0.71; the opacity goes on falling to
            // the end.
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
    if (frame.first) advance_emitters(ctx);
    for (auto* e : ctx.engine.scene().components<ParticleEmitter>()) {
        // Additive emitters share the glow batch with the explosions.
        auto& out = e->additive ? quads_ : smoke_;
        for (const auto& p : e->particles) {
            const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
            const float size = glm::mix(e->size_start, e->size_end, t) * p.size;
            const Vec4 colour(glm::mix(colour_of(e->color_start), colour_of(e->color_end), t),
                              glm::mix(e->color_start.a, e->color_end.a, t));
            const Vec3 r = right * size * 0.5f, u = up * size * 0.5f;
            const QuadVertex q0{Vec4(p.position - r - u, 1), {0, 0}, colour};
            const QuadVertex q1{Vec4(p.position + r - u, 1), {1, 0}, colour};
            const QuadVertex q2{Vec4(p.position + r + u, 1), {1, 1}, colour};
            const QuadVertex q3{Vec4(p.position - r + u, 1), {0, 1}, colour};
            out.insert(out.end(), {q0, q1, q2, q0, q2, q3});
        }
    }
    // Leaves before any GL state is touched.
    if (quads_.empty() && smoke_.empty()) return;
    glEnable(GL_BLEND);
    // Particles are tested against the scene's depth but must not write it, or, being unsorted,
    // nearer ones would cut holes in those drawn later.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Smoke and dust over what is behind them, then the glow added on top.
    if (!smoke_.empty()) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ctx.draw_quads(smoke_, frame.view.view_proj, QuadShape::soft_disc, 0);
    }
    if (!quads_.empty()) {
        // Adding gives the same sum in any order, so the glow needs no sorting.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        ctx.draw_quads(quads_, frame.view.view_proj, QuadShape::soft_disc, 0);
    }
    // Depth clears obey this mask too, so it has to be back on for whatever follows.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace te
