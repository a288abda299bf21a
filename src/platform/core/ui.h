#pragma once
// UI state: canvases, texts, images, sliders and buttons laid out on a 1920x1080 reference
// screen. Headless keeps the state; presses arrive through Ui::press, the same path a touch
// takes in the windowed game.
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
    Ref<SceneObject> target;
    std::string component;
    std::string op;
    Json arg;              // null: no argument
    bool dynamic = false;  // pass the widget's value (a slider's) instead of `arg`
};

// Rect on the reference screen: anchor (0..1 of the parent), offset and size in pixels.
struct UiRect {
    Vec2 anchor{0.5f, 0.5f};
    Vec2 offset{0, 0};
    Vec2 size{100, 40};
};

// Canvas: its enabled flag shows or hides everything under it.
class Canvas : public Component {
  public:
    int sort_order = 0;
};

class Widget : public Component {
  public:
    UiRect rect;
    // Shown: active and enabled, and no canvas above it is disabled.
    bool visible() const;
};

class Text : public Widget {
  public:
    std::string text;
    Color color{1, 1, 1, 1};
    int font_size = 32;
    std::string align = "center";
};

class Image : public Widget {
  public:
    Color color{1, 1, 1, 1};
    std::string sprite;
    float fill() const { return fill_amount_; }
    void set_fill(float amount);  // clamped to [0, 1]
    float fill_amount_ = 1.0f;    // public for the field table; use set_fill
};

class Slider : public Widget {
  public:
    float min_value = 0.0f;
    float max_value = 1.0f;
    bool whole_numbers = false;
    std::vector<Binding> on_value_changed;

    float value() const { return value_; }
    // Clamps and notifies every listener on every set, as a user's move would.
    void set_value(float v);
    // Code listeners live as long as their owner component.
    void add_listener(Component& owner, std::function<void(float)> fn);
    float value_ = 0.0f;  // the scene's initial value; use set_value

  private:
    std::vector<OwnedCallback<float>> listeners_;
};

class Button : public Widget {
  public:
    bool interactable = true;
    std::vector<Binding> on_click;
    std::string label;  // optional caption drawn on the button
    void add_listener(Component& owner, std::function<void()> fn);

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
    // Runs one binding; logs and returns false when its target or operation is missing.
    bool run(const Binding& binding, const Json* value) const;

  private:
    Engine& engine_;
    Ref<SceneObject> selected_;
};

}  // namespace te
