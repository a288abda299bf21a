#pragma once
// UI state: canvases, texts, images, sliders and buttons laid out on a 1280x720 reference
// screen (see ui_layout.h). Headless keeps the state; presses arrive through Ui::press, the
// same path a touch takes in the windowed game.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/owned_callback.h"
#include "platform/core/registry.h"

namespace te {

// A call of a registered operation bound in the scene: target object, component type
// (empty: the first component offering the operation), operation and argument.
struct Binding {
    static void register_type(Registry& registry);
    Ref<SceneObject> target;
    std::string component;
    std::string op;
    Json arg;              // null: no argument
    bool dynamic = false;  // pass the widget's value (a slider's) instead of `arg`
};

// Rect on the reference screen: anchor (0..1 of the parent, x right and y up from its lower
// left corner), offset of the rect's centre from the anchor and size, in reference pixels.
struct UiRect {
    static void register_type(Registry& registry);
    Vec2 anchor{0.5f, 0.5f};
    Vec2 offset{0, 0};
    Vec2 size{100, 40};
};

// Canvas: its enabled flag shows or hides everything under it.
class Canvas : public Component {
  public:
    static void register_type(Registry& registry);
    int sort_order = 0;
};

// A mouse button or a finger on the screen. Positions are in reference pixels (x right, y up
// from the canvas's lower left corner); `local` is the position in the widget's own rect,
// 0..1 on each axis from its lower left corner (outside the rect while dragging beyond it).
struct PointerEvent {
    long long id = 0;  // the mouse is 0, each finger its own id
    Vec2 position{0, 0};
    Vec2 local{0, 0};
    Vec2 size{0, 0};  // the widget's rect, reference pixels
};

class Widget : public Component {
  public:
    static void register_type(Registry& registry);
    UiRect rect;
    // Shown: active and enabled, and no canvas above it is disabled.
    bool visible() const;

    // Pointer handling for widgets that take touches (buttons, sliders, on-screen sticks).
    // A widget that takes a pointer down keeps that pointer until it is lifted, wherever it
    // moves, so one finger can steer while another holds the throttle.
    virtual bool takes_pointer() const { return false; }
    virtual void pointer_down(const PointerEvent&) {}
    virtual void pointer_drag(const PointerEvent&) {}
    virtual void pointer_up(const PointerEvent&, bool /*inside*/) {}
    // An on-screen stick shows a knob at this offset from its centre (each axis -1..1 of
    // half its size); false for widgets without one.
    virtual bool knob(Vec2& /*offset*/) const { return false; }

  private:
    // Whether no canvas above is disabled, as found at a structure version of the scene:
    // canvases are enabled, added, destroyed and re-parented only by structural changes.
    mutable std::uint64_t canvases_version_ = ~std::uint64_t{0};
    mutable bool canvases_shown_ = true;
};

class Text : public Widget {
  public:
    static void register_type(Registry& registry);
    std::string text;
    Color color{1, 1, 1, 1};
    int font_size = 32;
    std::string align = "center";  // "left", "center" or "right"; always centred vertically
    bool wrap = false;             // break lines at words to fit the rect's width
};

class Image : public Widget {
  public:
    static void register_type(Registry& registry);
    Color color{1, 1, 1, 1};
    std::string sprite;  // an image file in the content; empty: a plain colour
    // How the fill fraction shows: "horizontal" (from the left), "vertical" (from the
    // bottom) or "radial" (clockwise from the top).
    std::string fill_method = "horizontal";
    // A dialog: while it is shown, the screen beneath it is dimmed and takes no pointer,
    // focus or key; only what is drawn after it (its own controls) does.
    bool modal = false;
    float fill() const { return fill_amount_; }
    void set_fill(float amount);  // clamped to [0, 1]
    float fill_amount_ = 1.0f;    // use set_fill
};

class Slider : public Widget {
  public:
    static void register_type(Registry& registry);
    float min_value = 0.0f;
    float max_value = 1.0f;
    bool whole_numbers = false;
    bool interactable = true;
    // "left_to_right", "right_to_left", "bottom_to_top" or "top_to_bottom": where min lies.
    std::string direction = "left_to_right";
    Color background_color{0.15f, 0.15f, 0.18f, 0.8f};
    Color fill_color{0.3f, 0.65f, 1.0f, 1.0f};
    Color handle_color{1, 1, 1, 1};
    // A virtual axis the slider follows whenever a device changes it ("Throttle": a pad's
    // trigger or the keys move the on-screen throttle); empty for none.
    std::string axis;
    float axis_seen_ = 0.0f;   // the axis value last followed
    bool axis_shown_ = false;  // shown last frame: an axis met on showing is adopted, not followed
    // Keys that move it in steps of `key_step` (of its range) while shown, once when pressed
    // and again every `key_repeat` seconds while held (after a short pause); by the Key's name,
    // empty for none.
    std::string increase_key;
    std::string decrease_key;
    float key_step = 0.1f;
    float key_repeat = 0.1f;
    double key_next_ = -1;  // real time of the next held step; below 0 while no key is held
    std::vector<Binding> on_value_changed;

    float value() const { return value_; }
    // Clamps and notifies every listener on every set, as a user's move would.
    void set_value(float v);
    // The scene's fields: the value is kept in the range (and whole when asked) whatever order
    // they are read in, and nobody is notified, as nothing has moved yet.
    void set_initial_value(float v);
    void set_min_value(float v);
    void set_max_value(float v);
    void set_whole_numbers(bool on);
    float get_min_value() const { return min_value; }
    float get_max_value() const { return max_value; }
    bool get_whole_numbers() const { return whole_numbers; }
    // Code listeners live as long as their owner component.
    void add_listener(Component& owner, std::function<void(float)> fn);
    float value_ = 0.0f;  // the scene's initial value; use set_value

    // 0..1 along the slider's direction for a point in its rect (0..1 each axis).
    float fraction_at(const Vec2& local) const;
    float fraction() const;  // where the value stands, 0..1 from min
    bool takes_pointer() const override { return interactable; }
    void pointer_down(const PointerEvent& e) override;
    void pointer_drag(const PointerEvent& e) override;

  private:
    float in_range(float v) const;
    std::vector<OwnedCallback<float>> listeners_;
};

class Button : public Widget {
  public:
    static void register_type(Registry& registry);
    bool interactable = true;
    std::vector<Binding> on_click;
    std::string label;  // optional caption drawn on the button
    Color label_color{1, 1, 1, 1};
    int font_size = 32;
    // The looks: drawn in these colours, or tinting an Image on the same object.
    Color normal_color{0.22f, 0.42f, 0.78f, 1};
    Color hovered_color{0.30f, 0.52f, 0.90f, 1};
    Color pressed_color{0.14f, 0.28f, 0.55f, 1};
    Color disabled_color{0.45f, 0.45f, 0.48f, 0.6f};
    // A key that presses this button while it is shown ("Escape" for pause and back), by
    // the Key's name; empty for none.
    std::string key;
    void add_listener(Component& owner, std::function<void()> fn);

    enum class Look { normal, hovered, pressed, disabled };
    Look look() const;
    const Color& look_color() const;
    // Pointer state, kept by the windowed input.
    bool hovered = false;
    bool held = false;
    bool takes_pointer() const override { return interactable; }
    void pointer_down(const PointerEvent&) override { held = true; }
    void pointer_up(const PointerEvent&, bool inside) override;

  private:
    friend class Ui;
    std::vector<OwnedCallback<>> listeners_;
};

class Ui {
  public:
    explicit Ui(Engine& engine) : engine_(engine) {}
    SceneObject* selected() const { return selected_.get(); }
    void set_selected(SceneObject* o) { selected_ = Ref<SceneObject>(o); }
    // A press of the button: only a visible, interactable button reacts. Returns whether it
    // did. The pressed object becomes the selected one, then its bindings run in order.
    bool press(Button& button);
    bool press(SceneObject& object);  // the Button on the object
    // A user's move of a slider (a drag or a key): sets it as set_value does and is recorded.
    void slide(Slider& slider, float value);

    // Told of every press a button takes, before its bindings run (a click sound); lives as
    // long as its owner.
    void add_press_listener(Component& owner, std::function<void()> fn);

    // For a recording: told of every press that a button took and every slide.
    std::function<void(SceneObject&)> on_press;
    std::function<void(SceneObject&, float)> on_slide;
    // For a replay: while locked, presses and slides from outside are ignored; the replay
    // makes its own with the inject calls.
    void set_locked(bool locked) { locked_ = locked; }
    bool inject_press(SceneObject& object);
    void inject_slide(Slider& slider, float value);
    // Runs one binding; logs and returns false when its target or operation is missing.
    bool run(const Binding& binding, const Json* value) const;

  private:
    bool do_press(Button& button);
    Engine& engine_;
    Ref<SceneObject> selected_;
    bool locked_ = false;
    std::vector<OwnedCallback<>> press_listeners_;
};

// Plays a click on the AudioSource of its object whenever a button of the UI is pressed.
class ButtonClickSound : public Component {
  public:
    static void register_type(Registry& registry);
    std::string clip = "click";
    void on_create() override;
};

}  // namespace te
