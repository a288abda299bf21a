// The shipped screens at the window sizes players use: every button inside its panel, no two
// buttons that are up together on top of each other, every text inside its box and large
// enough to read. Panels are the images that hold buttons; a modal one (a dialog) is up alone,
// so its buttons are checked among themselves, and everything else together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/core/ui_layout.h"
#include "shipped_scenes.h"

namespace {

struct Size {
    int width;
    int height;
};
constexpr Size kSizes[] = {{1280, 720}, {1920, 1080}, {800, 600}};
// The smallest text that reads on a phone-sized window, in window pixels.
constexpr float kSmallestText = 13.0f;

// Width of a line in ems: Latin letters and digits about half an em, CJK a whole one.
float ems(const std::string& s) {
    float w = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        w += c < 0x80 ? 0.55f : 1.0f;
    }
    return w;
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::string::size_type at = 0;
    for (;;) {
        const auto nl = s.find('\n', at);
        out.push_back(s.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) return out;
        at = nl + 1;
    }
}

bool inside(const te::UiBox& inner, const te::UiBox& outer) {
    constexpr float e = 0.01f;
    return inner.min.x >= outer.min.x - e && inner.min.y >= outer.min.y - e &&
           inner.max.x <= outer.max.x + e && inner.max.y <= outer.max.y + e;
}

bool overlap(const te::UiBox& a, const te::UiBox& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

std::string where(const te::UiBox& b) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.0f,%.0f)-(%.0f,%.0f)", b.min.x, b.min.y, b.max.x, b.max.y);
    return text;
}

// The panel a widget sits on: the nearest image above it (an image on a button's own object
// is the button's look, not a panel).
const te::Image* panel_of(const te::SceneObject& object) {
    for (const te::SceneObject* o = object.parent(); o; o = o->parent())
        if (auto* img = o->get_component<te::Image>(); img && !o->get_component<te::Button>())
            return img;
    return nullptr;
}

// The nearest modal panel above (or on) the object; null when it is on the screen itself.
const te::Image* modal_of(const te::SceneObject& object) {
    for (const te::SceneObject* o = &object; o; o = o->parent())
        if (auto* img = o->get_component<te::Image>(); img && img->modal) return img;
    return nullptr;
}

// The outermost canvas above (or on) the object: widgets of different overlays never show
// together.
const te::SceneObject* root_canvas(const te::SceneObject& object) {
    const te::SceneObject* found = nullptr;
    for (const te::SceneObject* o = &object; o; o = o->parent())
        if (o->get_component<te::Canvas>()) found = o;
    return found;
}

class ShippedLayout : public ShippedScenes<int> {};

TEST_P(ShippedLayout, ButtonsInTheirPanelsApartAndTextsReadable) {
    const int index = GetParam();
    ASSERT_LT(index, static_cast<int>(engine_.build_list().size()));
    engine_.load_scene_now(index);
    const te::Scene& scene = engine_.scene();
    SCOPED_TRACE(scene.name());
    std::vector<const te::Button*> buttons;
    std::vector<const te::Text*> texts;
    std::vector<const te::Widget*> moving;  // sliders and sticks: a knob travels over them
    for (const auto& o : scene.objects()) {
        if (o->is_destroyed()) continue;
        for (auto* b : o->get_components<te::Button>())
            buttons.push_back(b);
        for (auto* t : o->get_components<te::Text>())
            texts.push_back(t);
        for (auto* w : o->get_components<te::Widget>())
            if (te::Vec2 k; dynamic_cast<te::Slider*>(w) || w->knob(k)) moving.push_back(w);
    }
    for (const Size size : kSizes) {
        const te::UiScreen screen = te::UiScreen::fit(size.width, size.height);
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const te::UiBox whole{{0, 0}, screen.canvas};
        // Buttons up at once: a dialog's among themselves, the rest of the screen together.
        std::map<const te::Image*, std::vector<const te::Button*>> layers;
        for (const te::Button* b : buttons) {
            const te::UiBox box = te::layout(*b, screen);
            const te::Image* panel = panel_of(b->object());
            const te::UiBox within = panel ? te::layout(*panel, screen) : whole;
            EXPECT_TRUE(inside(box, within))
                << "button '" << b->object().name() << "' " << where(box) << " outside "
                << (panel ? "panel '" + panel->object().name() + "' " : "the screen ")
                << where(within);
            EXPECT_GE(b->font_size * screen.scale, kSmallestText)
                << "label of '" << b->object().name() << "' too small";
            EXPECT_LE(ems(b->label) * static_cast<float>(b->font_size), box.size().x)
                << "label '" << b->label << "' wider than its button '" << b->object().name()
                << "'";
            layers[modal_of(b->object())].push_back(b);
        }
        for (const auto& [modal, layer] : layers)
            for (size_t i = 0; i < layer.size(); ++i)
                for (size_t j = i + 1; j < layer.size(); ++j) {
                    const te::UiBox a = te::layout(*layer[i], screen);
                    const te::UiBox c = te::layout(*layer[j], screen);
                    EXPECT_FALSE(overlap(a, c))
                        << "buttons '" << layer[i]->object().name() << "' " << where(a) << " and '"
                        << layer[j]->object().name() << "' " << where(c) << " overlap"
                        << (modal ? " in '" + modal->object().name() + "'" : "");
                }
        for (const te::Text* t : texts) {
            if (t->text.empty()) continue;  // filled while the game runs
            const te::UiBox box = te::layout(*t, screen);
            const te::Image* panel = panel_of(t->object());
            const te::UiBox within = panel ? te::layout(*panel, screen) : whole;
            const std::string name = t->object().name();
            EXPECT_TRUE(inside(box, within))
                << "text '" << name << "' " << where(box) << " outside its panel or the screen";
            EXPECT_GE(t->font_size * screen.scale, kSmallestText) << "text '" << name << "'";
            // Lines as the renderer lays them out: broken at the box's width when wrapping.
            const float em = static_cast<float>(t->font_size);
            float rows = 0;
            for (const std::string& line : lines_of(t->text)) {
                const float width = ems(line) * em;
                if (t->wrap)
                    rows += std::max(1.0f, std::ceil(width / box.size().x));
                else {
                    rows += 1;
                    EXPECT_LE(width, box.size().x) << "text '" << name << "' runs out of its box";
                }
            }
            EXPECT_LE(rows * em * 1.15f, box.size().y + 1.0f)
                << "text '" << name << "': " << rows << " lines do not fit its box";
            // A caption under a knob is hidden wherever the knob stands.
            for (const te::Widget* m : moving) {
                if (root_canvas(m->object()) != root_canvas(t->object())) continue;
                // A modal panel covers what lies beneath it: its sliders and the screen's
                // texts are never seen together.
                if (modal_of(m->object()) != modal_of(t->object())) continue;
                te::UiBox reach = te::layout(*m, screen);
                if (dynamic_cast<const te::Slider*>(m)) {
                    // The handle, a disc a little wider than the bar, runs to both ends.
                    const te::Vec2 size = reach.size();
                    const float knob = std::min(size.x, size.y) * 0.55f;
                    const te::Vec2 grow = size.y > size.x ? te::Vec2(knob - size.x / 2, knob)
                                                          : te::Vec2(knob, knob - size.y / 2);
                    reach.min -= grow;
                    reach.max += grow;
                }
                EXPECT_FALSE(overlap(box, reach))
                    << "text '" << name << "' " << where(box) << " lies under the knob of '"
                    << m->object().name() << "' " << where(reach);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, ShippedLayout, ::testing::Range(0, 6),
                         [](const auto& info) { return "build_" + std::to_string(info.param); });

}  // namespace
