/*
 * Draws a map in the window's top-right corner, turned so that the frame's heading is up. Each
 * frame the source gives a centre, heading and size; from these come a tile level and a range of
 * tiles, whose textures are fetched and then laid as turned quads with the icons above them. A
 * tile is rendered from overhead when first asked for and cached until the scene changes or the
 * cache needs its place. Fetching comes before any drawing to the window, because making a tile
 * changes the framebuffer, viewport and clear colour.
 */
#include "platform/render/minimap_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/core/graphics_context.h"

namespace te {

namespace {
const Vec4 kGroundless(0.12f, 0.16f, 0.14f, 1);  // where no tile has anything
}

MinimapPass::~MinimapPass() {
    drop_tiles();
    if (!graphics_context_alive()) return;
    // Both ids are still 0 if no tile was ever made, and GL ignores deleting 0.
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &depth_);
}

void MinimapPass::drop_tiles() {
    if (graphics_context_alive())
        for (auto& [_, t] : tiles_)
            glDeleteTextures(1, &t.texture);
    // Cleared even when the context is gone, so no dead texture id can be found later.
    tiles_.clear();
}

void MinimapPass::scene_changed(RenderContext& /*context*/) {
    // Tiles are pictures of the old scene's still objects; new ones are drawn as the map asks for
    // them.
    drop_tiles();
}

int MinimapPass::level_for(float reach) {
    // A square 2 * reach wide meets at most ceil(2 * reach / metres) + 1 tiles on a side.
    int level = 0;
    // A reach of 1000 m needs 9 tiles a side at level 0 (2000 / 256, rounded up, plus 1), 5 at
    // level 1 and 3 at level 2, so it gets level 2. The extra tile is for a square that straddles
    // tile borders. Past level 12 the search stops, and a larger reach may then meet more than the
    // limit.
    while (level < 12 && std::ceil(2 * reach / tile_metres(level)) + 1 > kMaxTilesAcross)
        ++level;
    return level;
}

// A square of the ground seen from straight above, north up, drawn into a texture of its own.
GLuint MinimapPass::tile(RenderContext& ctx, int level, int x, int z) {
    auto it = tiles_.find({level, x, z});
    if (it != tiles_.end()) {
        // The stamp protects the tile from eviction for the rest of this frame.
        it->second.used = frames_;
        return it->second.texture;
    }
    // A frame asks for at most 16 tiles and the cache holds 48, so the oldest one is always from
    // an earlier frame. Were kMaxTiles below 16, this could delete a texture after_views has
    // already collected for drawing.
    if (tiles_.size() >= kMaxTiles) {
        // The least recently shown goes; it is drawn again if the map comes back to it.
        auto oldest = std::min_element(
            tiles_.begin(), tiles_.end(),
            [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        glDeleteTextures(1, &oldest->second.texture);
        tiles_.erase(oldest);
    }
    const int size = ctx.settings.map_tile_size;
    // One framebuffer and one depth buffer serve every tile. The depth buffer is allocated again
    // when the size setting changes; tiles already cached keep the size they were drawn at.
    if (!fbo_ || size != tile_size_) {
        if (!fbo_) {
            glGenFramebuffers(1, &fbo_);
            glGenRenderbuffers(1, &depth_);
        }
        tile_size_ = size;
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT32F, size, size);
    }
    Tile t;
    t.used = frames_;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // This filter needs the whole mip chain, which is generated once the tile has been drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);

    // Between the highest and the lowest still thing.
    float top = 1, bottom = 0;
    // The first still item replaces the starting 1 and 0 instead of widening them, so a scene
    // lying wholly below 0 gets a tight range. With no still item they remain and give a valid
    // one.
    bool any = false;
    for (const DrawItem& it : ctx.items()) {
        if (it.moving) continue;
        top = any ? std::max(top, it.centre.y + it.half.y) : it.centre.y + it.half.y;
        bottom = any ? std::min(bottom, it.centre.y - it.half.y) : it.centre.y - it.half.y;
        any = true;
    }
    const float metres = tile_metres(level);
    const float half = metres / 2;
    // The middle of the tile, 10 m above the highest still thing. Tile -1 of level 0 is centred at
    // (-1 + 0.5) * 256 = -128.
    const Vec3 eye((static_cast<float>(x) + 0.5f) * metres, top + 10,
                   (static_cast<float>(z) + 0.5f) * metres);
    // With top 30 and bottom -5 the eye is at 40 and the far plane 55 below it, at -15: 10 m to
    // spare under the lowest thing.
    const float far_clip = top - bottom + 20;
    // The view spans exactly half a tile each way from its centre, so neighbouring tiles meet
    // without gap or overlap.
    const View view = make_view(eye, euler_to_quat({90, 0, 0}), ctx.ortho(half, half, 1, far_clip),
                                1, far_clip, ctx.zero_to_one);
    ctx.cull(view, chosen_, false);
    // The entries are indices into ctx.items(), good only while that list is unchanged. Moving
    // things must go, or they would stay printed on the cached tile.
    std::erase_if(chosen_, [&](std::uint32_t i) {
        const DrawItem& it = ctx.items()[i];
        return it.moving || (source_.on_map && !source_.on_map(*it.object));
    });
    // See-through items are set aside, in their order, to be blended after the solid ones they
    // have to show through to.
    clear_.clear();
    for (std::uint32_t i : chosen_)
        if (ctx.items()[i].see_through) clear_.push_back(i);
    std::erase_if(chosen_, [&](std::uint32_t i) { return ctx.items()[i].see_through; });

    glViewport(0, 0, size, size);
    // glClear obeys the scissor box and the depth mask, so both are set before it.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(kGroundless.x, kGroundless.y, kGroundless.z, 1);
    glClearDepth(ctx.depth_clear());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // The clear depth and the comparison both come from the context, as they have to suit each
    // other and its projection.
    glDepthFunc(ctx.depth_less());
    Look look;
    // Plain ambient light without sun or fog, so tiles drawn at different moments match where they
    // meet.
    look.ambient_sky = Vec3(0.75f);
    look.ambient_ground = Vec3(0.5f);
    look.fog = false;
    Lighting lighting;
    lighting.sun.on = false;
    lighting.fog = false;
    ctx.set_lighting(view, look, lighting);
    ctx.draw_lit(chosen_, true);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ctx.draw_lit(clear_, false);
    glDisable(GL_BLEND);
    // Bound again because the drawing in between may have bound other textures.
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++tiles_made_;
    tiles_.emplace(std::array{level, x, z}, t);
    return t.texture;
}

void MinimapPass::after_views(RenderContext& ctx) {
    // Counted even when no map is shown; it is the clock for the tiles' last use.
    ++frames_;
    if (!source_.frame || !source_.frame(frame_)) return;
    // The minimum keeps the division by half in on_map away from zero.
    const float half = std::max(frame_.half_size, 0.5f);
    const float a = glm::radians(frame_.heading);
    // World x and z directions of the map's up and right. Heading 0 gives up = +z and right = +x;
    // heading 90 gives up = +x and right = -z.
    const Vec2 up(std::sin(a), std::cos(a)), right(std::cos(a), -std::sin(a));

    // Every tile the map's square can touch, turned or not.
    const float reach = half * 1.4143f;
    // A turned square reaches as far as its corners, root two times its half side: 75 m becomes
    // about 106 m.
    const int level = level_for(reach);
    const float metres = tile_metres(level);
    // Rounded down with floor, since a bare cast rounds towards zero: with the centre at x = 100
    // and a reach of 106, the left edge at -6 lies in tile -1, not 0.
    const int x0 = static_cast<int>(std::floor((frame_.centre.x - reach) / metres));
    const int x1 = static_cast<int>(std::floor((frame_.centre.x + reach) / metres));
    const int z0 = static_cast<int>(std::floor((frame_.centre.z - reach) / metres));
    const int z1 = static_cast<int>(std::floor((frame_.centre.z + reach) / metres));
    constexpr int kMost = kMaxTilesAcross * kMaxTilesAcross;
    GLuint textures[kMost] = {};
    // The drawing loops below walk the same range in the same order with the same limit, so the
    // n-th texture belongs to the n-th quad.
    int n = 0;
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (n < kMost) textures[n++] = tile(ctx, level, x, z);

    // Into the top-right corner of the window, with a dark frame.
    const int w = ctx.width, h = ctx.height;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // In a 1920 by 1080 window the side is 281 pixels and the margin 22, so the map runs from x =
    // 1617 to 1898.
    const float side = std::round(static_cast<float>(std::min(w, h)) * 0.26f);
    const float margin = std::round(static_cast<float>(std::min(w, h)) * 0.02f);
    const float sx1 = static_cast<float>(w) - margin, sx0 = sx1 - side;
    // Only the frame's four sides: the map covers what lies inside them.
    quads_.clear();
    const Vec4 dark(0.05f, 0.05f, 0.06f, 0.9f);
    const float top = margin, bottom = margin + side;
    RenderContext::screen_rect(quads_, sx0 - 3, top - 3, sx1 + 3, top, dark, w, h);
    RenderContext::screen_rect(quads_, sx0 - 3, bottom, sx1 + 3, bottom + 3, dark, w, h);
    RenderContext::screen_rect(quads_, sx0 - 3, top, sx0, bottom, dark, w, h);
    RenderContext::screen_rect(quads_, sx1, top, sx1 + 3, bottom, dark, w, h);
    ctx.draw_quads(quads_, Mat4(1), QuadShape::textured, 0);
    glDisable(GL_BLEND);

    // GL counts window rows from the bottom, while the frame's rectangles count from the top: for
    // a height of 1080, py is 1080 - 22 - 281 = 777.
    const GLint px = static_cast<GLint>(sx0),
                py = static_cast<GLint>(static_cast<float>(h) - margin - side);
    const auto ps = static_cast<GLsizei>(side);
    glViewport(px, py, ps, ps);
    // glClear ignores the viewport, so without the scissor box it would wipe the whole window.
    glEnable(GL_SCISSOR_TEST);
    glScissor(px, py, ps, ps);
    glClearColor(kGroundless.x, kGroundless.y, kGroundless.z, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Turns world metres into the -1..1 square the viewport shows. With half 75 and heading 0, a
    // point 75 m along +z from the centre lands on (0, 1), the middle of the top edge.
    auto on_map = [&](float wx, float wz) {
        const Vec2 d(wx - frame_.centre.x, wz - frame_.centre.z);
        return Vec2(glm::dot(d, right), glm::dot(d, up)) / half;
    };
    n = 0;
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            if (n >= kMost) break;
            const float wx0 = static_cast<float>(x) * metres, wz0 = static_cast<float>(z) * metres;
            const float wx1 = wx0 + metres, wz1 = wz0 + metres;
            const Vec4 white(1);
            const QuadVertex q0{{on_map(wx0, wz0), 0, 1}, {0, 0}, white};
            const QuadVertex q1{{on_map(wx1, wz0), 0, 1}, {1, 0}, white};
            const QuadVertex q2{{on_map(wx1, wz1), 0, 1}, {1, 1}, white};
            const QuadVertex q3{{on_map(wx0, wz1), 0, 1}, {0, 1}, white};
            quads_.clear();
            quads_.insert(quads_.end(), {q0, q1, q2, q0, q2, q3});
            ctx.draw_quads(quads_, Mat4(1), QuadShape::textured, textures[n++]);
        }

    // Icons on top.
    discs_.clear();
    flat_.clear();
    for (const MapIcon& icon : frame_.icons) {
        const Vec2 c = icon.position;
        // Positions are already in map space and are not turned again here. The slack up to 1.1
        // lets an icon slide out under the edge instead of vanishing when its centre reaches it.
        if (std::abs(c.x) > 1.1f || std::abs(c.y) > 1.1f) continue;
        // Half the icon's width in map units: size 1 gives 0.06, about 8 pixels on a map 281 wide.
        // Sizes under 0.1 count as 0.1.
        const float s = 0.06f * std::max(0.1f, icon.size);
        const Vec4 colour(icon.color.r, icon.color.g, icon.color.b, icon.color.a);
        const float ha = glm::radians(icon.heading);
        const Vec2 d(std::sin(ha), std::cos(ha));  // heading turns clockwise from up
        const Vec2 across(d.y, -d.x);
        auto v = [&](const Vec2& p, float u, float t) {
            return QuadVertex{{p, 0, 1}, {u, t}, colour};
        };
        switch (icon.shape) {
            case MapIconShape::arrow:
                // The tip lies 1.4 s ahead of the centre and the two back corners s behind and s
                // to either side.
                flat_.insert(flat_.end(), {v(c + d * s * 1.4f, 0.5f, 0.5f),
                                           v(c - d * s + across * s, 0.5f, 0.5f),
                                           v(c - d * s - across * s, 0.5f, 0.5f)});
                break;
            case MapIconShape::square: {
                const Vec2 a0 = c - d * s - across * s, a1 = c - d * s + across * s,
                           a2 = c + d * s + across * s, a3 = c + d * s - across * s;
                flat_.insert(flat_.end(), {v(a0, 0, 0), v(a1, 1, 0), v(a2, 1, 1), v(a0, 0, 0),
                                           v(a2, 1, 1), v(a3, 0, 1)});
                break;
            }
            case MapIconShape::diamond: {
                const Vec2 a0 = c - d * s * 1.2f, a1 = c + across * s, a2 = c + d * s * 1.2f,
                           a3 = c - across * s;
                flat_.insert(flat_.end(), {v(a0, 0, 0), v(a1, 1, 0), v(a2, 1, 1), v(a0, 0, 0),
                                           v(a2, 1, 1), v(a3, 0, 1)});
                break;
            }
            case MapIconShape::dot:
                // Heading plays no part here; the corners' 0..1 coordinates let the disc shape
                // round the square off.
                discs_.insert(discs_.end(),
                              {v({c.x - s, c.y - s}, 0, 0), v({c.x + s, c.y - s}, 1, 0),
                               v({c.x + s, c.y + s}, 1, 1), v({c.x - s, c.y - s}, 0, 0),
                               v({c.x + s, c.y + s}, 1, 1), v({c.x - s, c.y + s}, 0, 1)});
                break;
        }
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The shape is chosen per call, hence two batches. Arrows, squares and diamonds therefore
    // cover dots whatever their order in the list.
    ctx.draw_quads(discs_, Mat4(1), QuadShape::hard_disc, 0);
    ctx.draw_quads(flat_, Mat4(1), QuadShape::textured, 0);
    glDisable(GL_BLEND);
    // Left on, the scissor box would confine later clears and draws to the map's corner.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
}

}  // namespace te
