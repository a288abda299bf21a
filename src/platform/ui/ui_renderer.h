#pragma once
#include <cstdint>
// Draws the UI over the 3D view (and under the screen fader) with Dear ImGui's draw lists:
// every shown canvas's texts, images, sliders and buttons in scene order, scaled from the
// 1280x720 reference to the window. Needs a current OpenGL 3.3 context.
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/ui.h"
#include "platform/core/ui_cover.h"
#include "platform/core/ui_layout.h"
#include "platform/ui/ui_font.h"

struct ImDrawList;
struct ImFont;

namespace te {

class UiRenderer : public EngineSystem {
  public:
    explicit UiRenderer(Engine& engine);
    ~UiRenderer() override;

    // Sets up drawing in the current GL context with the UI font. False (logged) when the
    // context or the font is unusable; the game then runs without UI drawing.
    bool open(const std::string& font_path = ui_font_path());
    // Draws for a target of this size in pixels from now on (pointers are mapped with the same
    // screen); without it the UI follows the current GL window's drawable.
    void set_viewport(int width, int height);
    const UiScreen& screen() const { return screen_; }

    // Code points the font atlas holds now.
    const std::set<char32_t>& glyphs() const { return glyphs_; }

    int order() const override { return system_order("UiRenderer"); }
    void render() override;
    // Draw calls and triangles the UI submitted since it was made (--stats).
    std::int64_t draw_calls() const { return draw_calls_; }
    std::int64_t triangles() const { return triangles_; }
    void scene_loaded() override;

  private:
    std::int64_t draw_calls_ = 0, triangles_ = 0;
    void apply_size(int width, int height);
    bool add_texts();  // true when the atlas lacks a code point of a shown text
    void build_atlas();
    unsigned texture(const std::string& sprite);
    void draw(ImDrawList& dl, Widget& w);
    void draw_text(ImDrawList& dl, const UiBox& box, const std::string& text, const Color& color,
                   int font_size, const std::string& align, bool wrap);
    void draw_fill(ImDrawList& dl, const UiBox& box, const Color& color, unsigned tex, float fill,
                   const std::string& method);

    // A rectangle of one opaque colour, in whole window pixels from the top left: filled by
    // clearing it (a clear costs software GL far less than a blended, textured quad).
    struct SolidRect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float rgba[4] = {};
        int target_height = 0;
    };
    void fill_solid(ImDrawList& dl, const SolidRect& r);
    // An image drawn as one opaque rectangle (no picture, fully filled, alpha 1): its pixels.
    bool solid_of(const Image& image, const UiBox& box, SolidRect& out) const;

  public:
    // The largest opaque rectangle the UI draws over the window this frame (UiCover).
    UiCover opaque_cover();

  private:
    std::vector<Widget*> cover_order_;

    Engine& engine_;
    bool open_ = false;
    void* context_ = nullptr;  // ImGuiContext
    std::unique_ptr<FontFile> font_file_;
    ImFont* font_ = nullptr;
    std::set<char32_t> glyphs_;
    std::vector<unsigned short> ranges_;  // ImWchar pairs of glyphs_, for the atlas
    std::unordered_set<std::string> seen_texts_;
    std::map<std::string, unsigned> textures_;  // sprite path -> GL texture (0: missing)
    UiScreen screen_;
    bool follow_window_ = true;
    // Kept between frames: drawing allocates nothing.
    std::vector<Widget*> order_;
    std::vector<std::pair<const char*, const char*>> lines_;  // of the text being drawn
    // The frame's solid rectangles, read by the draw list's callbacks as it is drawn; fixed
    // places, as the draw list keeps pointers to them. More in a frame are drawn as quads.
    std::array<SolidRect, 16> solids_{};
    std::size_t solid_count_ = 0;
};

}  // namespace te
