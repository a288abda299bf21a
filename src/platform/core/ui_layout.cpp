#include "platform/core/ui_layout.h"

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/core/ui.h"

namespace te {

Vec2 UiBox::local(const Vec2& p) const {
    const Vec2 s = size();
    return {s.x > 0 ? (p.x - min.x) / s.x : 0.0f, s.y > 0 ? (p.y - min.y) / s.y : 0.0f};
}

UiScreen UiScreen::fit(int width, int height) {
    UiScreen s;
    s.width = std::max(1, width);
    s.height = std::max(1, height);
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
    const Vec2 center = parent.min + widget.rect.anchor * parent.size() + widget.rect.offset;
    const Vec2 half = glm::abs(widget.rect.size) * 0.5f;
    return {center - half, center + half};
}

std::vector<Widget*> ui_draw_order(const Scene& scene) {
    struct Entry {
        Widget* widget;
        int sort_order;
    };
    std::vector<Entry> entries;
    for (const auto& o : scene.objects()) {
        if (o->is_destroyed() || !o->active_in_hierarchy()) continue;
        const Canvas* canvas = root_canvas(*o);
        if (!canvas) continue;
        // On one object: the image under the control, the caption over both.
        auto rank = [](const Widget* w) {
            return dynamic_cast<const Image*>(w) ? 0 : dynamic_cast<const Text*>(w) ? 2 : 1;
        };
        auto widgets = o->get_components<Widget>();
        std::stable_sort(widgets.begin(), widgets.end(),
                         [&](const Widget* a, const Widget* b) { return rank(a) < rank(b); });
        for (Widget* w : widgets)
            if (w->visible()) entries.push_back({w, canvas->sort_order});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.sort_order < b.sort_order; });
    std::vector<Widget*> out;
    out.reserve(entries.size());
    for (auto& e : entries)
        out.push_back(e.widget);
    return out;
}

std::size_t ui_input_start(const std::vector<Widget*>& order) {
    for (std::size_t i = order.size(); i-- > 0;)
        if (auto* img = dynamic_cast<const Image*>(order[i]); img && img->modal) return i;
    return 0;
}

}  // namespace te
