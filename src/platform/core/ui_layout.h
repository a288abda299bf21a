#pragma once
// Where the UI stands on a window. Widgets are laid out on a 1280x720 reference screen; a
// window of any size shows it scaled by the smaller of its two ratios to the reference, and
// the longer side gets the extra room (a 19.5:9 phone sees a wider canvas, not a cropped one),
// so anchored widgets hug their edges and every screen reads the same from 640x360 to 4K.
#include <vector>

#include "platform/core/math.h"

namespace te {

class Scene;
class Widget;

inline constexpr Vec2 kUiReference{1280, 720};

// A box in reference pixels, x right and y up from the canvas's lower left corner.
struct UiBox {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(const Vec2& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    // The point's place in the box, 0..1 on each axis from the lower left corner.
    Vec2 local(const Vec2& p) const;
};

struct UiScreen {
    int width = 1280;  // window pixels
    int height = 720;
    float scale = 1;             // window pixels per reference pixel
    Vec2 canvas = kUiReference;  // the canvas in reference pixels

    static UiScreen fit(int width, int height);
    // Window pixels (origin top left, y down) to reference pixels and back.
    Vec2 to_reference(const Vec2& window) const;
    Vec2 to_window(const Vec2& reference) const;
    // A box's window rectangle: top-left corner and size in window pixels.
    Vec2 window_min(const UiBox& box) const;
    Vec2 window_size(const UiBox& box) const { return box.size() * scale; }
};

// The widget's box: its rect placed in its parent widget's box (the nearest object above it
// with a widget), or in the whole canvas.
UiBox layout(const Widget& widget, const UiScreen& screen);

// The shown widgets in drawing order: canvases by their sort order (lowest first, then in
// scene order), and within a canvas the scene's order; on one object images first, texts
// last. Later ones are drawn on top.
std::vector<Widget*> ui_draw_order(const Scene& scene);
// The same into `out`, which keeps its room: no allocation in a steady frame.
void ui_draw_order(const Scene& scene, std::vector<Widget*>& out);

// Where input starts in that order: the topmost shown modal dialog (an Image with `modal`),
// or 0 when none is up. Widgets before it are beneath the dialog and take no input.
std::size_t ui_input_start(const std::vector<Widget*>& order);

}  // namespace te
