/*
 * Draws the scene's widgets over the window with Dear ImGui's background draw list and its OpenGL
 * 3 backend. open must succeed first: it loads the font, creates the context and builds the glyph
 * atlas. Each render then follows the window's size, extends the atlas if new characters turned
 * up, and passes the widgets in draw order to draw, which lays each one out and emits its shapes.
 * Opaque plain images take a separate path: solid_of finds their pixel rectangle, fill_solid
 * paints it with a scissored clear, and opaque_cover reports the largest one so that the 3D view
 * beneath can be left out.
 */
#include "platform/ui/ui_renderer.h"

#include "platform/core/graphics_context.h"
#include "platform/core/translations.h"

#include <GL/glew.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/translations.h"
#include "platform/core/ui_input.h"

namespace te {

namespace {

constexpr float kAtlasPixels = 48.0f;  // glyphs are rasterised once at this size and scaled
constexpr float kPi = 3.14159265358979f;

ImU32 rgba(const Color& c, float alpha = 1.0f) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha));
}

Color times(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

ImVec2 iv(const Vec2& v) {
    return {v.x, v.y};
}

// The point where a ray from the box's centre at `angle` (clockwise from up) leaves the box.
Vec2 edge_point(const Vec2& c, const Vec2& half, float angle) {
    const Vec2 d{std::sin(angle), -std::cos(angle)};  // window y runs down
    const float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e9f;
    const float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e9f;
    return c + d * std::min(tx, ty);
}

}  // namespace

UiRenderer::UiRenderer(Engine& engine) : engine_(engine) {}

UiRenderer::~UiRenderer() {
    // The stored function captures this renderer, so it is cleared before anything else, even if
    // open was never called or failed.
    engine_.state<UiCoverSource>().find = nullptr;
    if (!context_) return;
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
    // GL objects can be deleted only while their context exists; without it the ImGui context
    // alone is destroyed.
    if (open_ && graphics_context_alive()) {
        for (auto& [path, tex] : textures_)
            if (tex) glDeleteTextures(1, &tex);
        ImGui_ImplOpenGL3_Shutdown();
    }
    ImGui::DestroyContext(static_cast<ImGuiContext*>(context_));
}

bool UiRenderer::open(const std::string& font_path) {
    if (open_) return true;
    font_file_ = FontFile::load(font_path);
    if (!font_file_) {
        log_error("UI font missing or unreadable: " + font_path +
                  " (install fonts-wqy-microhei or set TYCOON_UI_FONT)");
        return false;
    }
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its own settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
#ifdef __EMSCRIPTEN__
    constexpr const char* kGlslVersion = "#version 300 es";  // WebGL2
#else
    constexpr const char* kGlslVersion = "#version 330 core";
#endif
    if (!ImGui_ImplOpenGL3_Init(kGlslVersion)) {
        log_error("UI drawing could not start: no OpenGL 3.3 context");
        return false;
    }
    open_ = true;
    // The renderer leaves the 3D view undrawn under what this draws opaquely.
    engine_.state<UiCoverSource>().find = [this] { return opaque_cover(); };
    // This does nothing until open_ is true, so it comes after the flag is set; it builds the
    // first atlas.
    scene_loaded();
    return true;
}

void UiRenderer::set_viewport(int width, int height) {
    // A size set by hand stays in force: from here on render no longer asks the window for its
    // size.
    follow_window_ = false;
    apply_size(width, height);
}

// Drawing and input must share one UiScreen, or presses would land beside the widgets as drawn.
void UiRenderer::apply_size(int width, int height) {
    screen_ = UiScreen::fit(width, height);
    engine_.system<UiInput>().set_screen(screen_);
}

void UiRenderer::scene_loaded() {
    if (!open_) return;
    // Latin, digits and punctuation always; then every character the new scene's texts use.
    for (char32_t c = 0x20; c < 0x7F; ++c)
        glyphs_.insert(c);
    // Glyphs are added to those of earlier scenes and not dropped, so the atlas grows with the
    // characters met.
    for (char32_t c : scene_code_points(engine_.scene()))
        glyphs_.insert(c);
    build_atlas();
}

// Rebuilds the whole atlas from glyphs_ and replaces its texture. It must run outside an ImGui
// frame, as the atlas may not change between NewFrame and Render; render therefore calls it before
// NewFrame.
void UiRenderer::build_atlas() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImVector<ImWchar> ranges;
    for (char32_t c : glyphs_)
        if (c > 0 && c <= 0xFFFF) {  // the atlas holds the Basic Multilingual Plane
            // ImGui reads ranges as pairs of first and last character, ended by a zero. Each
            // character is its own pair, so 'A' and 'C' give 41 41 43 43 0 in hex.
            ranges.push_back(static_cast<ImWchar>(c));
            ranges.push_back(static_cast<ImWchar>(c));
        }
    ranges.push_back(0);
    ImFontConfig cfg;
    // The bytes belong to font_file_; if the atlas owned them it would free them in Clear, and the
    // next rebuild would read freed memory.
    cfg.FontDataOwnedByAtlas = false;
    cfg.OversampleH = 1;
    cfg.OversampleV = 1;
    // The atlas keeps a pointer to the ranges: they live as long as this renderer.
    ranges_.assign(ranges.begin(), ranges.end());
    font_ = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(font_file_->bytes().data()),
                                           static_cast<int>(font_file_->bytes().size()),
                                           kAtlasPixels, &cfg, ranges_.data());
    io.Fonts->Build();
    // The old texture still holds the previous glyph layout, so it is dropped and the new one
    // uploaded.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

// Notes the characters of all texts and captions in draw order and returns true when one is new to
// glyphs_, which means the atlas must be rebuilt. It checks the translated strings because those
// are what draw shows.
bool UiRenderer::add_texts() {
    bool missing = false;
    Translations& tr = Translations::of(engine_);
    auto check = [&](const std::string& s) {
        if (s.empty() || seen_texts_.count(s)) return;
        seen_texts_.insert(s);
        // A character beyond the atlas's range is also inserted, so it causes one rebuild and not
        // one every frame.
        for (char32_t c : utf8_code_points(s))
            if (glyphs_.insert(c).second) missing = true;
    };
    ui_draw_order(engine_.scene(), order_);
    for (Widget* w : order_) {
        if (auto* t = dynamic_cast<Text*>(w)) check(tr.tr(t->text));
        if (auto* b = dynamic_cast<Button*>(w)) check(tr.tr(b->label));
    }
    // Forgetting the texts costs only decoding them again: glyphs_ keeps its characters, so no
    // rebuild follows from it.
    if (seen_texts_.size() > 4096) seen_texts_.clear();  // texts that change every frame
    return missing;
}

// Returns the GL texture for an image file, loading it on first use. Needs a current GL context.
unsigned UiRenderer::texture(const std::string& sprite) {
    auto it = textures_.find(sprite);
    if (it != textures_.end()) return it->second;
    const std::string path = engine_.config().content_dir + "/" + sprite;
    int w = 0, h = 0, n = 0;
    unsigned tex = 0;
    // The 4 asks for RGBA whatever the file holds, to match the upload format below.
    if (unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4)) {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        stbi_image_free(px);
    } else {
        log_warning("UI image '" + sprite + "' not found or unreadable in " +
                    engine_.config().content_dir + "; drawn in its colour");
    }
    // A failure is remembered too, as 0: the file is not tried again, the warning appears once,
    // and draw_fill takes 0 as "no texture".
    textures_.emplace(sprite, tex);
    return tex;
}

void UiRenderer::render() {
    if (!open_) return;
    engine_.state<DeferredPresent>().run();  // before drawing into the window
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
    if (follow_window_) {
        // The window's drawable, resized or not, in pixels.
        if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window, &w, &h);
            // A size of zero, as a minimised window may report, keeps the last usable screen.
            if (w > 0 && h > 0 && (w != screen_.width || h != screen_.height)) apply_size(w, h);
        }
    }
    // The atlas must hold this frame's characters before NewFrame locks it.
    if (add_texts()) build_atlas();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(screen_.width), static_cast<float>(screen_.height));
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // The slots in solids_ can be reused, because last frame's callbacks ran inside its
    // RenderDrawData call.
    solid_count_ = 0;
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    ui_draw_order(engine_.scene(), order_);
    for (Widget* w : order_)
        draw(dl, *w);
    if (Button* f = engine_.system<UiInput>().focused(); f && f->visible()) {
        const UiBox box = layout(*f, screen_);
        // UI y runs up and window y down, so the box's min x and max y give its upper left corner
        // in the window. The ring lies 3 pixels outside the box on each side.
        const Vec2 m = screen_.to_window({box.min.x, box.max.y});
        const Vec2 size = screen_.window_size(box);
        dl.AddRect(iv(m - Vec2(3)), iv(m + size + Vec2(3)), IM_COL32(255, 214, 64, 255),
                   6 * screen_.scale, 0, std::max(2.0f, 3 * screen_.scale));
    }
    ImGui::Render();
    const ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
            if (!cmd.UserCallback) {
                ++draw_calls_;
                triangles_ += cmd.ElemCount / 3;
            }
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// Splits the text into lines, then draws them as a block centred vertically in the box, each line
// placed by align; a value other than "left" or "right" centres it. Text too large for the box
// spills over, as nothing is clipped here.
void UiRenderer::draw_text(ImDrawList& dl, const UiBox& box, const std::string& text,
                           const Color& color, int font_size, const std::string& align, bool wrap) {
    if (text.empty() || !font_) return;
    const float size = static_cast<float>(font_size) * screen_.scale;
    const Vec2 min = screen_.window_min(box);
    const Vec2 extent = screen_.window_size(box);
    // The wrap function takes a factor on the atlas size, not pixels: font size 24 on a screen
    // scale of 2 is 48 pixels, a factor of 1.
    const float scale = size / font_->FontSize;
    // Lines: at the text's own breaks, and at words (or any CJK character) when wrapping.
    std::vector<std::pair<const char*, const char*>>& lines = lines_;  // kept: no allocation
    // The entries point into text, so they are good for this call alone and are cleared before the
    // next use.
    lines.clear();
    const char* s = text.data();
    const char* end = s + text.size();
    while (s < end) {
        const char* nl = std::find(s, end, '\n');
        if (!wrap) {
            lines.emplace_back(s, nl);
        } else {
            const char* p = s;
            while (p < nl) {
                const char* brk = font_->CalcWordWrapPositionA(scale, p, nl, extent.x);
                if (brk == p) ++brk;  // always take one character
                lines.emplace_back(p, brk);
                p = brk;
                // Spaces at a wrap point are dropped so that the next line does not start
                // indented.
                while (p < nl && *p == ' ')
                    ++p;
            }
            // An empty line yields no pieces in the loop above, yet must keep its height.
            if (s == nl) lines.emplace_back(s, nl);
        }
        // A line break at the very end adds no further line: "a\n" gives one.
        s = nl < end ? nl + 1 : end;
    }
    const float line_h = size * 1.15f;
    // Three lines at size 20 are 23 tall each, 69 together; in a box 100 tall the block starts
    // 15.5 below its top.
    float y = min.y + (extent.y - line_h * static_cast<float>(lines.size())) * 0.5f;
    for (auto [a, b] : lines) {
        const float w = font_->CalcTextSizeA(size, 1e9f, 0, a, b).x;
        float x = min.x + (extent.x - w) * 0.5f;
        if (align == "left") x = min.x;
        if (align == "right") x = min.x + extent.x - w;
        dl.AddText(font_, size, ImVec2(x, y + (line_h - size) * 0.5f), rgba(color), a, b);
        y += line_h;
    }
}

// Paints the part of a box that fill (0 to 1) leaves visible. A texture is cropped to that part,
// not squeezed into it, because texture coordinates are worked out from each point's place in the
// whole box.
void UiRenderer::draw_fill(ImDrawList& dl, const UiBox& box, const Color& color, unsigned tex,
                           float fill, const std::string& method) {
    if (fill <= 0 || color.a <= 0) return;
    const Vec2 min = screen_.window_min(box);
    const Vec2 size = screen_.window_size(box);
    const Vec2 max = min + size;
    const ImU32 col = rgba(color);
    // Without a sprite the font atlas is used at its white pixel, so the plain colour comes out
    // and the draw can share a batch with text.
    const ImTextureID id = tex ? reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex))
                               : ImGui::GetIO().Fonts->TexID;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    auto uv = [&](const Vec2& p) {
        if (!tex) return white;
        return ImVec2((p.x - min.x) / size.x, (p.y - min.y) / size.y);
    };
    if (method == "radial" && fill < 1.0f) {
        // A fan from the centre, clockwise from the top, through the box's edge.
        const Vec2 c = (min + max) * 0.5f;
        const Vec2 half = size * 0.5f;
        const float sweep = fill * 2 * kPi;
        // A full turn would take 96 steps, so a fill of 0.25 gives 24 triangles over a quarter
        // turn; small fills still get 2.
        const int steps = std::max(2, static_cast<int>(std::ceil(fill * 96)));
        dl.PushTextureID(id);
        // The reservation must match what the loop writes: three vertices and three indices for
        // each step.
        dl.PrimReserve(steps * 3, steps * 3);
        for (int i = 0; i < steps; ++i) {
            const Vec2 p0 =
                edge_point(c, half, sweep * static_cast<float>(i) / static_cast<float>(steps));
            const Vec2 p1 =
                edge_point(c, half, sweep * static_cast<float>(i + 1) / static_cast<float>(steps));
            // Read before the triangle's vertices are written, as each write advances the current
            // index.
            const auto base = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
            dl.PrimWriteVtx(iv(c), uv(c), col);
            dl.PrimWriteVtx(iv(p0), uv(p0), col);
            dl.PrimWriteVtx(iv(p1), uv(p1), col);
            dl.PrimWriteIdx(base);
            dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
            dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
        }
        dl.PopTextureID();
        return;
    }
    Vec2 a = min, b = max;
    const float f = std::min(fill, 1.0f);
    // At fill 0.25, a box from y 100 to 300 is painted from 250 to 300, and its texture from 0.75
    // down to 1. A full radial fill changes neither corner, and any other method name fills from
    // the left.
    if (method == "vertical")
        a.y = max.y - size.y * f;  // from the bottom up
    else if (method != "radial")
        b.x = min.x + size.x * f;  // from the left
    if (tex)
        dl.AddImage(id, iv(a), iv(b), uv(a), uv(b), col);
    else
        dl.AddRectFilled(iv(a), iv(b), col);
}

// Tells whether an image is one opaque colour over its whole box, and if so puts its pixel
// rectangle and colour in r. On false, r is left as it was. draw and opaque_cover both rely on
// this one test, so what is reported as covered is what gets painted solid.
bool UiRenderer::solid_of(const Image& img, const UiBox& box, SolidRect& r) const {
    Color c = img.color;
    // An image under a button shows the button's look.
    if (auto* b = img.object().get_component<Button>()) c = times(c, b->look_color());
    if (!img.sprite.empty() || c.a < 1 || img.fill() < 1) return false;
    // One opaque colour: its edges on whole pixels, filled by a clear.
    const int w = screen_.width, h = screen_.height;
    const Vec2 a = screen_.window_min(box), e = a + screen_.window_size(box);
    r.x0 = std::clamp(static_cast<int>(std::lround(a.x)), 0, w);
    r.y0 = std::clamp(static_cast<int>(std::lround(a.y)), 0, h);
    // The lower bound r.x0 keeps the width from going negative: a box wholly outside the window
    // ends up empty. Edges round to the nearest pixel, so 10.4 to 20.6 becomes 10 to 21.
    r.x1 = std::clamp(static_cast<int>(std::lround(e.x)), r.x0, w);
    r.y1 = std::clamp(static_cast<int>(std::lround(e.y)), r.y0, h);
    // As the quad would have drawn it: through 8 bits a channel.
    const ImU32 packed = rgba(c);
    const int shifts[4] = {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT, IM_COL32_A_SHIFT};
    // A channel of 0.5 packs to 128 and comes back as 128/255, about 0.502, so cleared and
    // quad-drawn areas of one colour match.
    for (int k = 0; k < 4; ++k)
        r.rgba[k] = static_cast<float>((packed >> shifts[k]) & 0xFF) / 255.0f;
    r.target_height = h;
    return true;
}

// Finds the largest single rectangle that will be painted opaquely; rectangles are not joined, and
// on equal areas the first in draw order stays. It is called through UiCoverSource from outside
// render, so it has its own order list and leaves order_ alone.
UiCover UiRenderer::opaque_cover() {
    UiCover best;
    if (!open_) return best;
    ui_draw_order(engine_.scene(), cover_order_);
    for (Widget* w : cover_order_) {
        auto* img = dynamic_cast<Image*>(w);
        SolidRect r;
        if (!img || !solid_of(*img, layout(*img, screen_), r)) continue;
        const UiCover c{r.x0, r.y0, r.x1, r.y1, screen_.width, screen_.height};
        if (c.area() > best.area()) best = c;
    }
    return best;
}

// Queues a clear of the rectangle at this place in the draw order. The clear does no blending,
// which is right only for opaque colours.
void UiRenderer::fill_solid(ImDrawList& dl, const SolidRect& r) {
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return;
    // With all slots taken, an ordinary quad gives the same picture.
    if (solid_count_ >= solids_.size()) {
        dl.AddRectFilled(
            ImVec2(static_cast<float>(r.x0), static_cast<float>(r.y0)),
            ImVec2(static_cast<float>(r.x1), static_cast<float>(r.y1)),
            ImGui::ColorConvertFloat4ToU32(ImVec4(r.rgba[0], r.rgba[1], r.rgba[2], r.rgba[3])));
        return;
    }
    // The callback runs in RenderDrawData, long after the caller's r is gone, so the command
    // points to a kept copy. solids_ must not move or be overwritten before then.
    SolidRect& kept = solids_[solid_count_++];
    kept = r;
    dl.AddCallback(
        [](const ImDrawList*, const ImDrawCmd* cmd) {
            const auto& s = *static_cast<const SolidRect*>(cmd->UserCallbackData);
            GLfloat before[4];
            glGetFloatv(GL_COLOR_CLEAR_VALUE, before);
            // The backend sets the scissor again for its next command.
            glScissor(s.x0, s.target_height - s.y1, s.x1 - s.x0, s.y1 - s.y0);
            glClearColor(s.rgba[0], s.rgba[1], s.rgba[2], s.rgba[3]);
            glClear(GL_COLOR_BUFFER_BIT);
            // The clear colour is put back so that later clears elsewhere are not tinted by this
            // one.
            glClearColor(before[0], before[1], before[2], before[3]);
        },
        &kept);
}

// Draws one widget according to its type; the first match wins. An image and a button on the same
// object are separate widgets: the image supplies the background in the button's colours, the
// button adds its caption.
void UiRenderer::draw(ImDrawList& dl, Widget& w) {
    const UiBox box = layout(w, screen_);
    if (auto* t = dynamic_cast<Text*>(&w)) {
        draw_text(dl, box, Translations::of(engine_).tr(t->text), t->color, t->font_size, t->align,
                  t->wrap);
    } else if (auto* img = dynamic_cast<Image*>(&w)) {
        Color c = img->color;
        // An image under a button shows the button's look.
        if (auto* b = img->object().get_component<Button>()) c = times(c, b->look_color());
        const int w = screen_.width, h = screen_.height;
        const ImU32 dim = IM_COL32(0, 0, 0, 150);
        if (SolidRect r; solid_of(*img, box, r)) {
            // A dialog dims only the window around it, as it hides what is under itself.
            if (img->modal) {
                auto part = [&](int x0, int y0, int x1, int y1) {
                    if (x1 > x0 && y1 > y0)
                        dl.AddRectFilled(ImVec2(static_cast<float>(x0), static_cast<float>(y0)),
                                         ImVec2(static_cast<float>(x1), static_cast<float>(y1)),
                                         dim);
                };
                // Four strips, above, below, left and right of the dialog, which do not overlap,
                // so no pixel is dimmed twice. With a dialog from 100 to 500 in a window 800 wide,
                // the side strips run from 0 to 100 and from 500 to 800.
                part(0, 0, w, r.y0);
                part(0, r.y1, w, h);
                part(0, r.y0, r.x0, r.y1);
                part(r.x1, r.y0, w, r.y1);
            }
            fill_solid(dl, r);
            return;
        }
        // A dialog dims everything drawn before it, so its own text reads on any background.
        if (img->modal)
            dl.AddRectFilled(ImVec2(0, 0), ImVec2(static_cast<float>(w), static_cast<float>(h)),
                             dim);
        draw_fill(dl, box, c, img->sprite.empty() ? 0 : texture(img->sprite), img->fill(),
                  img->fill_method);
    } else if (auto* s = dynamic_cast<Slider*>(&w)) {
        const bool vertical = s->direction == "bottom_to_top" || s->direction == "top_to_bottom";
        const float f = s->fraction();
        const Vec2 min = screen_.window_min(box);
        const Vec2 size = screen_.window_size(box);
        const float round = std::min(size.x, size.y) * 0.5f;
        const float dim = s->interactable ? 1.0f : 0.5f;
        dl.AddRectFilled(iv(min), iv(min + size), rgba(s->background_color, dim), round);
        // The filled part runs from the min end to the value.
        Vec2 a = min, b = min + size;
        // One end of the bar moves with the value. For bottom_to_top at 0.25 in a bar from y 0 to
        // 200, a.y becomes 150 and the fill covers 150 to 200; the knob then sits on that moving
        // end.
        if (s->direction == "left_to_right") b.x = min.x + size.x * f;
        if (s->direction == "right_to_left") a.x = min.x + size.x * (1 - f);
        if (s->direction == "bottom_to_top") a.y = min.y + size.y * (1 - f);
        if (s->direction == "top_to_bottom") b.y = min.y + size.y * f;
        if (f > 0) dl.AddRectFilled(iv(a), iv(b), rgba(s->fill_color, dim), round);
        const Vec2 knob =
            vertical ? Vec2(min.x + size.x * 0.5f, s->direction == "bottom_to_top" ? a.y : b.y)
                     : Vec2(s->direction == "left_to_right" ? b.x : a.x, min.y + size.y * 0.5f);
        dl.AddCircleFilled(iv(knob), round * 1.1f, rgba(s->handle_color, dim));
    } else if (Vec2 k; w.knob(k)) {
        // A stick: its ring and the knob where the finger holds it.
        const Vec2 c = screen_.to_window(box.center());
        const float r = std::min(box.size().x, box.size().y) * 0.5f * screen_.scale;
        dl.AddCircle(iv(c), r * 0.95f, IM_COL32(255, 255, 255, 140), 48,
                     std::max(2.0f, 3 * screen_.scale));
        // At full deflection along an axis the knob's centre is 0.6 r out and its own radius 0.35
        // r, so it just reaches the ring at 0.95 r.
        const Vec2 at = c + Vec2(k.x, -k.y) * r * 0.6f;  // window y runs down
        dl.AddCircleFilled(iv(at), r * 0.35f, IM_COL32(255, 255, 255, 200), 32);
    } else if (auto* b = dynamic_cast<Button*>(&w)) {
        // With an Image on the same object the background is drawn by that widget; painting it
        // here too would cover it.
        if (!b->object().get_component<Image>()) {
            const Vec2 min = screen_.window_min(box);
            const Vec2 size = screen_.window_size(box);
            dl.AddRectFilled(iv(min), iv(min + size), rgba(b->look_color()), 10 * screen_.scale);
        }
        const Color label =
            b->interactable ? b->label_color : times(b->label_color, {1, 1, 1, 0.6f});
        draw_text(dl, box, Translations::of(engine_).tr(b->label), label, b->font_size, "center",
                  false);
    }
}

}  // namespace te
