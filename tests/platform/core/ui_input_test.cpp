// Layout on the reference screen at window sizes from small to phone-wide, and pointers,
// fingers, keys and focus reaching the widgets through one path.
#include "platform/core/ui_input.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/ui_test.h"

namespace te {
namespace {

struct Clicks : Component {
    int pause = 0, play = 0, back = 0;
    std::vector<float> throttle, steer;
    void PauseGame() { ++pause; }
    void Play() { ++play; }
    void BackBtn() { ++back; }
    void Throttle(float v) { throttle.push_back(v); }
    void Steer(float v) { steer.push_back(v); }
};

// Bottom-right pause button, a play button in the middle with a caption over it, a disabled
// button beside it, a vertical throttle on the left and a horizontal steering slider on the
// right; an image panel (hidden at first) over the middle, on a canvas drawn later.
constexpr const char* kScene = R"({"objects": [
    {"id": "gc", "name": "GC", "components": [{"type": "Clicks"}]},
    {"id": "hud", "name": "Hud", "components": [{"type": "Canvas", "sort_order": 0}]},
    {"id": "pause", "name": "Pause", "parent": "hud", "components": [{"type": "Button",
        "rect": {"anchor": [1, 0], "offset": [-100, 60], "size": [160, 80]},
        "on_click": [{"target": "gc", "op": "PauseGame"}]}]},
    {"id": "play", "name": "Play", "parent": "hud", "components": [{"type": "Button",
        "rect": {"anchor": [0.5, 0.5], "offset": [0, 0], "size": [200, 100]},
        "on_click": [{"target": "gc", "op": "Play"}]}]},
    {"id": "cap", "name": "Caption", "parent": "play", "components": [{"type": "Text",
        "text": "开始", "rect": {"anchor": [0.5, 0.5], "size": [200, 100]}}]},
    {"id": "off", "name": "Locked", "parent": "hud", "components": [{"type": "Button",
        "interactable": false, "rect": {"anchor": [0.5, 0.5], "offset": [300, 0], "size": [200, 100]},
        "on_click": [{"target": "gc", "op": "Play"}]}]},
    {"id": "thr", "name": "Throttle", "parent": "hud", "components": [{"type": "Slider",
        "direction": "bottom_to_top", "rect": {"anchor": [0, 0], "offset": [80, 200], "size": [60, 300]},
        "on_value_changed": [{"target": "gc", "op": "Throttle", "dynamic": true}]}]},
    {"id": "steer", "name": "Steer", "parent": "hud", "components": [{"type": "Slider",
        "min_value": -1, "max_value": 1,
        "rect": {"anchor": [1, 0.5], "offset": [-220, 0], "size": [400, 60]},
        "on_value_changed": [{"target": "gc", "op": "Steer", "dynamic": true}]}]},
    {"id": "top", "name": "Top", "components": [{"type": "Canvas", "sort_order": 5}]},
    {"id": "panel", "name": "Panel", "parent": "top", "active": false, "components": [{"type": "Image",
        "rect": {"anchor": [0.5, 0.5], "size": [600, 400]}}]},
    {"id": "back", "name": "Back", "parent": "panel", "components": [{"type": "Button",
        "rect": {"anchor": [0.5, 0], "offset": [0, 60], "size": [200, 80]},
        "on_click": [{"target": "gc", "op": "BackBtn"}]}]}
]})";

void register_clicks(Registry& r) {
    r.component<Clicks>("Clicks")
        .op("PauseGame", &Clicks::PauseGame)
        .op("Play", &Clicks::Play)
        .op("BackBtn", &Clicks::BackBtn)
        .op("Throttle", &Clicks::Throttle)
        .op("Steer", &Clicks::Steer);
}

class UiInputTest : public test::UiTest {
  protected:
    UiInputTest() : UiTest(with_types({register_core_types, register_clicks})) {
        load(kScene);
        ui().set_screen(UiScreen::fit(1280, 720));
        ui().back_ops = {"PauseGame", "BackBtn"};
    }
    Clicks& clicks() { return *find("GC").get_component<Clicks>(); }
    void tap(const char* name, long long id = 0) {
        ui().pointer_down(id, at(name));
        ui().pointer_up(id, at(name));
    }
    void key(Key k) {
        engine().input().key_down(k);
        frames(1);
        engine().input().key_up(k);
        frames(1);
    }
};

TEST_F(UiInputTest, AnchoredRectsLandWhereTheyShouldAtEveryWindowSize) {
    struct Case {
        int w, h;
        float scale;
        Vec2 canvas;
        Vec2 window_min;  // the pause button's top-left corner in window pixels
        Vec2 window_size;
    };
    // The button sits 100 from the right and 60 up from the bottom of the reference screen.
    const Case cases[] = {
        {1280, 720, 1.0f, {1280, 720}, {1100, 620}, {160, 80}},
        {640, 360, 0.5f, {1280, 720}, {550, 310}, {80, 40}},
        {3840, 2160, 3.0f, {1280, 720}, {3300, 1860}, {480, 240}},
        {2340, 1080, 1.5f, {1560, 720}, {2070, 930}, {240, 120}},  // 19.5:9: wider canvas
        {1080, 2340, 0.84375f, {1280, 2773.33f}, {928.125f, 2255.625f}, {135, 67.5f}},  // portrait
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const UiScreen s = UiScreen::fit(c.w, c.h);
        EXPECT_NEAR(s.scale, c.scale, 1e-5);
        EXPECT_NEAR(s.canvas.x, c.canvas.x, 0.01);
        EXPECT_NEAR(s.canvas.y, c.canvas.y, 0.01);
        const UiBox box = layout(widget<Button>("Pause"), s);
        EXPECT_NEAR(s.window_min(box).x, c.window_min.x, 0.01);
        EXPECT_NEAR(s.window_min(box).y, c.window_min.y, 0.01);
        EXPECT_NEAR(s.window_size(box).x, c.window_size.x, 0.01);
        EXPECT_NEAR(s.window_size(box).y, c.window_size.y, 0.01);
        // Window pixels and reference pixels convert both ways.
        const Vec2 p = s.to_reference(s.window_min(box));
        EXPECT_NEAR(p.x, box.min.x, 0.01);
        EXPECT_NEAR(p.y, box.max.y, 0.01);
    }
}

TEST_F(UiInputTest, NestedRectsFollowTheirParentAndDrawOrderFollowsCanvases) {
    find("Panel").set_active(true);
    ui().set_screen(UiScreen::fit(2340, 1080));
    const UiBox panel = layout(widget<Image>("Panel"), ui().screen());
    const UiBox back = layout(widget<Button>("Back"), ui().screen());
    EXPECT_NEAR(panel.center().x, 780, 1e-3);  // centre of the 1560-wide canvas
    EXPECT_NEAR(back.center().x, 780, 1e-3);
    EXPECT_NEAR(back.center().y, panel.min.y + 60, 1e-3);
    const auto order = ui_draw_order(scene());
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), &widget<Button>("Back"));  // the later canvas is on top
    EXPECT_EQ(order.front(), &widget<Button>("Pause"));
    // The disabled button is drawn; hidden objects are not.
    EXPECT_NE(std::find(order.begin(), order.end(), &widget<Button>("Locked")), order.end());
    find("Panel").set_active(false);
    const auto hidden = ui_draw_order(scene());
    EXPECT_EQ(std::find(hidden.begin(), hidden.end(), &widget<Button>("Back")), hidden.end());
}

// Whether a widget is shown is kept between structural changes: each change to the canvases
// above it (or to where it hangs) is seen at the next ask, after it was asked before.
TEST_F(UiInputTest, ShownFollowsEveryChangeToTheCanvasesAbove) {
    Widget& pause = widget<Button>("Pause");
    Canvas& hud = *find("Hud").get_component<Canvas>();
    Canvas& top = *find("Top").get_component<Canvas>();
    struct Step {
        const char* what;
        std::function<void()> change;
        bool shown;
    };
    const Step steps[] = {
        {"as loaded", [] {}, true},
        {"its canvas disabled", [&] { hud.set_enabled(false); }, false},
        {"its canvas enabled again", [&] { hud.set_enabled(true); }, true},
        {"the other canvas disabled", [&] { top.set_enabled(false); }, true},
        {"moved under the disabled canvas", [&] { find("Pause").set_parent(&find("Top")); }, false},
        {"that canvas destroyed", [&] { scene().destroy(top); }, true},
        {"a disabled canvas added to its own object",
         [&] { find("Pause").add_component<Canvas>().set_enabled(false); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(pause.visible(), step.shown);
        EXPECT_EQ(pause.visible(), step.shown);  // asked again, unchanged
    }
}

TEST_F(UiInputTest, TapsPressButtonsThroughTheUiAndSlidingOffCancels) {
    for (auto [w, h] : {std::pair{1280, 720}, {2340, 1080}, {640, 360}}) {
        ui().set_screen(UiScreen::fit(w, h));
        tap("Play", 7);  // through its caption
        tap("Pause");
    }
    EXPECT_EQ(clicks().play, 3);
    EXPECT_EQ(clicks().pause, 3);
    EXPECT_EQ(engine().ui().selected(), &find("Pause"));

    // Held: the pressed look; released outside: no click.
    ui().pointer_down(0, at("Play"));
    EXPECT_EQ(widget<Button>("Play").look(), Button::Look::pressed);
    ui().pointer_move(0, at("Play", {3, 0.5f}));
    ui().pointer_up(0, at("Play", {3, 0.5f}));
    EXPECT_EQ(clicks().play, 3);
    EXPECT_EQ(widget<Button>("Play").look(), Button::Look::normal);

    // Disabled: its own look and no click.
    tap("Locked");
    EXPECT_EQ(clicks().play, 3);
    EXPECT_EQ(widget<Button>("Locked").look(), Button::Look::disabled);

    // The mouse hovering gives the hovered look; fingers do not hover.
    ui().pointer_move(0, at("Play"));
    EXPECT_EQ(widget<Button>("Play").look(), Button::Look::hovered);
    ui().pointer_move(0, at("Pause"));
    EXPECT_EQ(widget<Button>("Play").look(), Button::Look::normal);

    // A panel image over the play button blocks it; the panel's own button works.
    find("Panel").set_active(true);
    tap("Play");
    tap("Back");
    EXPECT_EQ(clicks().play, 3);
    EXPECT_EQ(clicks().back, 1);
}

// The click that changed the scene leaves nothing behind that takes the next scene's first
// click: neither a click completed before the change nor a press whose release comes after
// it (that release clicks nothing, not even a button of the new scene under it).
TEST_F(UiInputTest, TheFirstClickAfterASceneChangeCountsOnce) {
    constexpr const char* kNext = R"({"objects": [
        {"id": "gc", "name": "GC", "components": [{"type": "Clicks"}]},
        {"id": "c", "name": "C", "components": [{"type": "Canvas"}]},
        {"id": "lvl", "name": "Level1", "parent": "c", "components": [{"type": "Button",
            "rect": {"anchor": [0.2, 0.6], "size": [200, 140]},
            "on_click": [{"target": "gc", "op": "Play"}]}]}
    ]})";
    enum class Release { before_the_change, after_it_elsewhere, after_it_over_the_new_button };
    for (Release r : {Release::before_the_change, Release::after_it_elsewhere,
                      Release::after_it_over_the_new_button}) {
        load(kScene);
        const Vec2 from = at("Play");
        ui().pointer_move(0, from);
        ui().pointer_down(0, from);
        if (r == Release::before_the_change) ui().pointer_up(0, from);
        load(kNext);  // the load the click asked for, at the end of its frame
        if (r == Release::after_it_elsewhere) ui().pointer_up(0, from);
        if (r == Release::after_it_over_the_new_button) ui().pointer_up(0, at("Level1"));
        frames(1);
        EXPECT_EQ(clicks().play, 0) << static_cast<int>(r);
        // Pressed and released in one batch where the pointer now is, without a move first.
        ui().pointer_down(0, at("Level1"));
        ui().pointer_up(0, at("Level1"));
        EXPECT_EQ(clicks().play, 1) << static_cast<int>(r);
        EXPECT_EQ(widget<Button>("Level1").look(), Button::Look::normal);
    }
}

TEST_F(UiInputTest, TwoFingersDragTwoSlidersAtOnce) {
    ui().set_screen(UiScreen::fit(2340, 1080));
    ui().pointer_down(1, at("Throttle", {0.5f, 0.0f}));
    ui().pointer_down(2, at("Steer", {0.5f, 0.5f}));
    ui().pointer_move(1, at("Throttle", {0.5f, 0.75f}));
    ui().pointer_move(2, at("Steer", {1.0f, 0.5f}));
    EXPECT_NEAR(widget<Slider>("Throttle").value(), 0.75f, 1e-4);
    EXPECT_NEAR(widget<Slider>("Steer").value(), 1.0f, 1e-4);
    // Dragging past the end clamps, and the finger keeps its slider even off it.
    ui().pointer_move(1, at("Throttle", {4.0f, 2.0f}));
    EXPECT_EQ(widget<Slider>("Throttle").value(), 1.0f);
    ui().pointer_up(2, at("Steer", {1.0f, 0.5f}));
    EXPECT_EQ(ui().captured(2), nullptr);
    EXPECT_EQ(ui().captured(1), &widget<Slider>("Throttle"));
    ui().pointer_move(1, at("Throttle", {0.5f, 0.25f}));
    EXPECT_NEAR(widget<Slider>("Throttle").value(), 0.25f, 1e-4);
    EXPECT_NEAR(widget<Slider>("Steer").value(), 1.0f, 1e-4);
    // Listeners heard every change, with the value, and nothing for no change.
    EXPECT_EQ(clicks().throttle, (std::vector<float>{0.75f, 1.0f, 0.25f}));
    EXPECT_EQ(clicks().steer, (std::vector<float>{1.0f}));
}

TEST_F(UiInputTest, KeysMoveFocusPressAndGoBack) {
    key(Key::Enter);  // nothing focused: nothing pressed
    EXPECT_EQ(clicks().play + clicks().pause, 0);
    key(Key::Tab);
    EXPECT_EQ(ui().focused(), &widget<Button>("Pause"));
    key(Key::Tab);
    EXPECT_EQ(ui().focused(), &widget<Button>("Play"));
    key(Key::Tab);  // the disabled button is skipped
    EXPECT_EQ(ui().focused(), &widget<Button>("Pause"));
    key(Key::Left);  // from the bottom-right corner towards the middle
    EXPECT_EQ(ui().focused(), &widget<Button>("Play"));
    key(Key::Space);
    EXPECT_EQ(clicks().play, 1);
    key(Key::Enter);
    EXPECT_EQ(clicks().play, 2);
    // Escape presses the shown button bound to the game's pause command...
    key(Key::Escape);
    EXPECT_EQ(clicks().pause, 1);
    // ...or the topmost button that has Escape for its key.
    find("Panel").set_active(true);
    widget<Button>("Back").key = "Escape";
    key(Key::Escape);
    EXPECT_EQ(clicks().back, 1);
    EXPECT_EQ(clicks().pause, 1);
}

// A throttle on keys: a step per press, more steps while held (after a pause), none under a
// modal dialog; the pad's axis moves it too, but an axis value met when the slider is shown
// (left there by another control) is taken as it is, not as a move.
TEST_F(UiInputTest, SliderKeysStepAndHeldKeysRepeat) {
    load(R"({"objects": [
        {"id": "gc", "name": "GC", "components": [{"type": "Clicks"}]},
        {"id": "hud", "name": "Hud", "components": [{"type": "Canvas"}]},
        {"id": "thr", "name": "Throttle", "parent": "hud", "active": false, "components": [
            {"type": "Slider", "axis": "Throttle", "increase_key": "R", "decrease_key": "F",
             "key_step": 0.1, "key_repeat": 0.1,
             "on_value_changed": [{"target": "gc", "op": "Throttle", "dynamic": true}]}]},
        {"id": "dlg", "name": "Dialog", "parent": "hud", "active": false, "components": [
            {"type": "Image", "modal": true}]}
    ]})");
    auto* slider = find("Throttle").get_component<Slider>();
    engine().input().set_axis("Throttle", 0.7f);  // a pedal's value from before
    frames(1);
    find("Throttle").set_active(true);
    frames(2);
    EXPECT_FLOAT_EQ(slider->value(), 0);
    key(Key::R);
    EXPECT_NEAR(slider->value(), 0.1f, 1e-5);
    key(Key::R);
    EXPECT_NEAR(slider->value(), 0.2f, 1e-5);
    key(Key::F);
    EXPECT_NEAR(slider->value(), 0.1f, 1e-5);
    // Held for 0.6 s: one step at once, then after 0.3 s one every 0.1 s.
    engine().input().key_down(Key::R);
    frames(36);
    engine().input().key_up(Key::R);
    frames(1);
    EXPECT_GE(slider->value(), 0.45f);
    EXPECT_LE(slider->value(), 0.65f);
    const float held = slider->value();
    // Under a modal dialog the keys do nothing.
    find("Dialog").set_active(true);
    key(Key::R);
    key(Key::F);
    EXPECT_FLOAT_EQ(slider->value(), held);
    find("Dialog").set_active(false);
    frames(1);
    // The pad's trigger, moving now, moves it.
    engine().input().set_axis("Throttle", 0.3f);
    frames(2);
    EXPECT_NEAR(slider->value(), 0.3f, 1e-5);
    EXPECT_FALSE(clicks().throttle.empty());
}

}  // namespace
}  // namespace te
