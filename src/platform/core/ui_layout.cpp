/*
 * Fits the 1280x720 reference canvas to a window and works out where widgets stand and in what
 * order they are drawn. UiScreen::fit sets the scale and canvas that the point conversions and
 * layout() rely on. layout() climbs from a widget to the canvas, then places each box inside the
 * one above it. ui_draw_order() lists visible widgets from bottom to top, and ui_input_start()
 * searches such a list from its end.
 */
#include "platform/core/ui_layout.h"

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/core/ui.h"

namespace te {

// A flat box gives 0 on that axis instead of dividing by zero. Points outside are not clamped: in
// a box from x 100 to 300, x = 350 gives 1.25.
Vec2 UiBox::local(const Vec2& p) const {
    const Vec2 s = size();
    return {s.x > 0 ? (p.x - min.x) / s.x : 0.0f, s.y > 0 ? (p.y - min.y) / s.y : 0.0f};
}

UiScreen UiScreen::fit(int width, int height) {
    UiScreen s;
    // At least one pixel a side, so the scale stays above zero and can be divided by.
    s.width = std::max(1, width);
    s.height = std::max(1, height);
    // At 2340x1080 the ratios are about 1.83 and 1.5; 1.5 wins and the canvas becomes 1560x720.
    s.scale = std::min(static_cast<float>(s.width) / kUiReference.x,
                       static_cast<float>(s.height) / kUiReference.y);
    s.canvas = {static_cast<float>(s.width) / s.scale, static_cast<float>(s.height) / s.scale};
    return s;
}

Vec2 UiScreen::to_reference(const Vec2& window) const {
    return {window.x / scale, canvas.y - window.y / scale};
}

Vec2 UiScreen::to_window(const Vec2& reference) const {
    return {reference.x * scale, (canvas.y - reference.y) * scale};
}

// The y axis flips, so the window's top edge comes from max.y.
Vec2 UiScreen::window_min(const UiBox& box) const {
    return {box.min.x * scale, (canvas.y - box.max.y) * scale};
}

namespace {

const Widget* parent_widget(const Widget& w) {
    for (const SceneObject* o = w.object().parent(); o; o = o->parent())
        if (auto* pw = o->get_component<Widget>()) return pw;
    return nullptr;
}

// The outermost canvas above (or on) the object; nullptr when none.
const Canvas* root_canvas(const SceneObject& object) {
    // The walk goes on to the root and overwrites earlier finds, so a nested canvas's own sort
    // order has no effect.
    const Canvas* found = nullptr;
    for (const SceneObject* o = &object; o; o = o->parent())
        if (auto* c = o->get_component<Canvas>()) found = c;
    return found;
}

}  // namespace

UiBox layout(const Widget& widget, const UiScreen& screen) {
    const UiBox parent = [&] {
        if (const Widget* p = parent_widget(widget)) return layout(*p, screen);
        return UiBox{{0, 0}, screen.canvas};
    }();
    // On a 1560x720 canvas, anchor (1, 1) with offset (-100, -50) centers the widget at (1460,
    // 670).
    const Vec2 center = parent.min + widget.rect.anchor * parent.size() + widget.rect.offset;
    // A negative size is mirrored, which keeps min at or below max.
    const Vec2 half = glm::abs(widget.rect.size) * 0.5f;
    return {center - half, center + half};
}

std::vector<Widget*> ui_draw_order(const Scene& scene) {
    std::vector<Widget*> out;
    ui_draw_order(scene, out);
    return out;
}

void ui_draw_order(const Scene& scene, std::vector<Widget*>& out) {
    // Asked several times a frame: the lists are kept, and sorted by (key, place) with
    // std::sort, which is as stable as stable_sort here and takes no buffer.
    struct Entry {
        Widget* widget;
        int key;
        std::size_t place;
    };
    static thread_local std::vector<Entry> entries, widgets;
    const auto by_key = [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.place < b.place;
    };
    entries.clear();
    for (const auto& o : scene.objects()) {
        if (o->is_destroyed() || !o->active_in_hierarchy()) continue;
        const Canvas* canvas = root_canvas(*o);
        if (!canvas) continue;
        // On one object: the image under the control, the caption over both.
        widgets.clear();
        for (const auto& c : o->components())
            if (!c->is_destroyed())
                if (auto* w = dynamic_cast<Widget*>(c.get())) {
                    const int rank = dynamic_cast<const Image*>(w)  ? 0
                                     : dynamic_cast<const Text*>(w) ? 2
                                                                    : 1;
                    // The place is the count so far, so widgets of equal rank keep their component
                    // order.
                    widgets.push_back({w, rank, widgets.size()});
                }
        std::sort(widgets.begin(), widgets.end(), by_key);
        for (const Entry& w : widgets)
            if (w.widget->visible())
                entries.push_back({w.widget, canvas->sort_order, entries.size()});
    }
    std::sort(entries.begin(), entries.end(), by_key);
    out.clear();
    for (const Entry& e : entries)
        out.push_back(e.widget);
}

std::size_t ui_input_start(const std::vector<Widget*>& order) {
    // Testing before the decrement lets the unsigned index stop at 0, and an empty list falls
    // through.
    for (std::size_t i = order.size(); i-- > 0;)
        if (auto* img = dynamic_cast<const Image*>(order[i]); img && img->modal) return i;
    return 0;
}

}  // namespace te
