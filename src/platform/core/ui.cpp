/*
 * Keeps the state and behaviour of the scene's widgets and draws nothing itself. A press enters
 * through Ui::press, which drops it while the UI is locked, or through inject_press, which skips
 * that lock; both end in do_press. A slider's change ends in Slider::set_value. Either way the
 * scene's bindings run first, by operation name through the registry, and the listeners added in
 * code are called after them. Since a binding may destroy the widget that started it, both paths
 * check that the widget still exists between bindings. The register_type functions tell the
 * registry which fields a scene can set and through which setters and checks.
 */
#include "platform/core/ui.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "platform/core/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace te {

// The widget's own state is read on each call; only the answer about the canvases is cached, under
// the scene's structure version. The version starts at the largest 64-bit value, so the first call
// does the walk.
bool Widget::visible() const {
    if (!is_active_and_enabled()) return false;
    // Asked for widgets every frame: the walk up the parents is made again only after the
    // scene's structure has changed.
    const std::uint64_t version = scene().structure_version();
    if (version == canvases_version_) return canvases_shown_;
    canvases_version_ = version;
    canvases_shown_ = true;
    // Starts at the widget's own object, so a disabled Canvas beside the widget hides it too. The
    // walk climbs no further once one is found.
    for (const SceneObject* o = &object(); o && canvases_shown_; o = o->parent())
        for (const auto& c : o->components())
            if (const auto* canvas = component_cast<const Canvas>(c.get()))
                if (!canvas->is_destroyed() && !canvas->enabled()) canvases_shown_ = false;
    return canvases_shown_;
}

void Image::set_fill(float amount) {
    fill_amount_ = std::clamp(amount, 0.0f, 1.0f);
}

// The bounds are sorted first because min_value may be above max_value, and std::clamp is
// undefined when its low bound exceeds its high one.
float Slider::in_range(float v) const {
    v = std::clamp(v, std::min(min_value, max_value), std::max(min_value, max_value));
    return whole_numbers ? std::round(v) : v;
}

void Slider::set_initial_value(float v) {
    value_ = in_range(v);
}
void Slider::set_min_value(float v) {
    min_value = v;
    value_ = in_range(value_);
}
void Slider::set_max_value(float v) {
    max_value = v;
    value_ = in_range(value_);
}
void Slider::set_whole_numbers(bool on) {
    whole_numbers = on;
    value_ = in_range(value_);
}

// Unlike the field setters, this runs the bindings and listeners even when the value stays the
// same. They get the value after clamping and rounding, not the one asked for.
void Slider::set_value(float v) {
    v = in_range(v);
    value_ = v;
    const Json arg = v;
    // Copies: a listener may change the lists.
    auto bindings = on_value_changed;
    for (auto& b : bindings) {
        if (is_destroyed()) return;
        // A dynamic binding receives the slider's new value; another gets its own arg, with a null
        // arg passed as no argument at all.
        engine().ui().run(b, b.dynamic ? &arg : (b.arg.is_null() ? nullptr : &b.arg));
    }
    call_all(listeners_, v);
}

// Turns a point into progress from the min end: with "right_to_left", x = 0.25 gives 0.75. An
// unknown direction reads as left to right. The clamp is needed because a drag may run beyond the
// rect.
float Slider::fraction_at(const Vec2& local) const {
    float t = local.x;
    if (direction == "right_to_left")
        t = 1 - local.x;
    else if (direction == "bottom_to_top")
        t = local.y;
    else if (direction == "top_to_bottom")
        t = 1 - local.y;
    return std::clamp(t, 0.0f, 1.0f);
}

// An empty range gives 0 instead of dividing by zero. A reversed one works, as both signs cancel:
// min 10, max 0 and value 4 give -6 / -10 = 0.6.
float Slider::fraction() const {
    const float span = max_value - min_value;
    return span == 0 ? 0.0f : std::clamp((value_ - min_value) / span, 0.0f, 1.0f);
}

// Touching the track moves the value there at once, without waiting for a drag.
void Slider::pointer_down(const PointerEvent& e) {
    pointer_drag(e);
}

void Slider::pointer_drag(const PointerEvent& e) {
    const float v = min_value + fraction_at(e.local) * (max_value - min_value);
    // A move that lands on the same value is no change: listeners hear only real moves.
    const float before = value_;
    // Repeats the steps of in_range to foresee what set_value would store. With whole numbers from
    // 0 to 10, a point at 0.42 gives 4.2, then 4; if the value is already 4, nobody is called.
    float clamped = std::clamp(v, std::min(min_value, max_value), std::max(min_value, max_value));
    if (whole_numbers) clamped = std::round(clamped);
    if (clamped != before) set_value(v);
}

void Slider::add_listener(Component& owner, std::function<void(float)> fn) {
    listeners_.emplace_back(owner, std::move(fn));
}

void Button::add_listener(Component& owner, std::function<void()> fn) {
    listeners_.emplace_back(owner, std::move(fn));
}

// The order of the tests is the priority: a disabled button looks disabled even while held, and a
// held one looks pressed even while hovered.
Button::Look Button::look() const {
    if (!interactable) return Look::disabled;
    if (held) return Look::pressed;
    if (hovered) return Look::hovered;
    return Look::normal;
}

const Color& Button::look_color() const {
    switch (look()) {
        case Look::disabled:
            return disabled_color;
        case Look::pressed:
            return pressed_color;
        case Look::hovered:
            return hovered_color;
        default:
            return normal_color;
    }
}

void Button::pointer_up(const PointerEvent&, bool inside) {
    // Cleared before the press, whose bindings may destroy this button; nothing here touches it
    // afterwards.
    held = false;
    // Released over the button: a click, as a tap is.
    if (inside) engine().ui().press(*this);
}

// The value is passed apart from the binding, so the caller decides between the binding's own arg,
// a live value and null for none. A failure is logged and returned, so the bindings after it can
// still run.
bool Ui::run(const Binding& b, const Json* value) const {
    SceneObject* target = b.target.get();
    if (!target) {
        log_warning("UI binding '" + b.op + "' has no target object");
        return false;
    }
    std::string error;
    if (!engine_.registry().call(*target, b.component, b.op, value, error)) {
        log_warning("UI binding '" + b.op + "' on '" + target->name() + "' failed: " + error);
        return false;
    }
    return true;
}

bool Ui::press(Button& button) {
    if (locked_) return false;
    return do_press(button);
}

// The order matters: on_press hears of the press first, then the press listeners, then the button
// becomes selected, its bindings run and its own listeners come last. True means the press was
// taken, even if the button was destroyed on the way.
bool Ui::do_press(Button& button) {
    if (!button.visible() || !button.interactable) return false;
    if (on_press) on_press(button.object());
    Ref<Button> self(&button);
    call_all(press_listeners_);
    if (!self) return true;
    selected_ = Ref<SceneObject>(&button.object());
    // A copy, since a binding may change on_click or destroy the button that holds it.
    auto bindings = button.on_click;
    for (auto& b : bindings) {
        if (!self) break;  // a binding destroyed the button (scene change, removal)
        run(b, b.arg.is_null() ? nullptr : &b.arg);
    }
    // Checked again because the last binding may have destroyed the button after the loop's own
    // test.
    if (!self) return true;
    call_all(button.listeners_);
    return true;
}

void Ui::add_press_listener(Component& owner, std::function<void()> fn) {
    press_listeners_.emplace_back(owner, std::move(fn));
}

void ButtonClickSound::on_create() {
    // The callback holds a Ref instead of a bare this, so it can tell when the component is gone.
    // The AudioSource is looked up at each press; without one the press is silent.
    Ref<ButtonClickSound> self(this);
    engine().ui().add_press_listener(*this, [self] {
        ButtonClickSound* me = self.get();
        if (!me || !me->is_active_and_enabled()) return;
        if (auto* source = me->object().get_component<AudioSource>())
            source->play_one_shot(me->clip);
    });
}

void ButtonClickSound::register_type(Registry& r) {
    r.component<ButtonClickSound>("ButtonClickSound").field("clip", &ButtonClickSound::clip);
}

bool Ui::press(SceneObject& object) {
    auto* b = object.get_component<Button>();
    return b ? press(*b) : false;
}

// Passes the lock only: the button must still be visible and interactable, and on_press is still
// told.
bool Ui::inject_press(SceneObject& object) {
    auto* b = object.get_component<Button>();
    return b ? do_press(*b) : false;
}

void Ui::slide(Slider& slider, float value) {
    if (!locked_) inject_slide(slider, value);
}

void Ui::inject_slide(Slider& slider, float value) {
    // Reports the value as asked for, before set_value fits it to the slider's range.
    if (on_slide) on_slide(slider.object(), value);
    slider.set_value(value);
}

void Binding::register_type(Registry& r) {
    r.record<Binding>("Binding")
        .field("target", &Binding::target)
        .field("component", &Binding::component)
        .field("op", &Binding::op)
        .field("arg", &Binding::arg)
        .field("dynamic", &Binding::dynamic);
}

// A hundred thousand reference pixels is some eighty screens across: nothing placed beyond it
// is ever seen, and within it the layout's float sums stay exact to a hundredth of a pixel
// (3e38 would make every rect under it infinite). The shipped screens stay within 4000.
constexpr float kMaxUiExtent = 1e5f;

void UiRect::register_type(Registry& r) {
    r.record<UiRect>("UiRect")
        .field("anchor", &UiRect::anchor)
        .field("offset", &UiRect::offset)
        .field("size", &UiRect::size)
        .check([](const UiRect& rect) -> std::optional<FieldFault> {
            const std::pair<const char*, const Vec2*> parts[] = {
                {"anchor", &rect.anchor}, {"offset", &rect.offset}, {"size", &rect.size}};
            // Reports the first part out of bounds, in the order anchor, offset, size; exactly
            // 100000 still passes.
            for (const auto& [name, v] : parts)
                if (std::abs(v->x) > kMaxUiExtent || std::abs(v->y) > kMaxUiExtent)
                    return FieldFault{
                        name, fmt::format("must lie within {:g} on each axis", kMaxUiExtent)};
            // A size of 0 is accepted.
            if (rect.size.x < 0 || rect.size.y < 0)
                return FieldFault{"size", "a width or height below 0"};
            return std::nullopt;
        });
}

void Canvas::register_type(Registry& r) {
    r.component<Canvas>("Canvas").field("sort_order", &Canvas::sort_order);
}

void Widget::register_type(Registry& r) {
    r.component<Widget>("Widget").field("rect", &Widget::rect);
}

namespace {
std::optional<FieldFault> font_size_fault(int size) {
    if (size >= 1) return std::nullopt;
    return FieldFault{"font_size", "a font size must be at least 1"};
}
}  // namespace

void Text::register_type(Registry& r) {
    r.component<Text>("Text")
        .base<Widget>()
        .field("text", &Text::text)
        .field("color", &Text::color)
        .field("font_size", &Text::font_size)
        .field("align", &Text::align)
        .field("wrap", &Text::wrap)
        .check([](const Text& t) { return font_size_fault(t.font_size); });
}

// The fill goes through set_fill, so a scene value of 1.5 is stored as 1.
void Image::register_type(Registry& r) {
    r.component<Image>("Image")
        .base<Widget>()
        .field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("fill_method", &Image::fill_method)
        .field("modal", &Image::modal)
        .field("fill", &Image::fill, &Image::set_fill);
}

// The value field uses set_initial_value, so loading a scene notifies nobody, while the set_value
// operation, which bindings can call, does notify.
void Slider::register_type(Registry& r) {
    r.component<Slider>("Slider")
        .base<Widget>()
        .field("value", &Slider::value, &Slider::set_initial_value)
        .field("min_value", &Slider::get_min_value, &Slider::set_min_value)
        .field("max_value", &Slider::get_max_value, &Slider::set_max_value)
        .field("whole_numbers", &Slider::get_whole_numbers, &Slider::set_whole_numbers)
        .field("interactable", &Slider::interactable)
        .field("direction", &Slider::direction)
        .field("axis", &Slider::axis)
        .field("increase_key", &Slider::increase_key)
        .field("decrease_key", &Slider::decrease_key)
        .field("key_step", &Slider::key_step)
        .field("key_repeat", &Slider::key_repeat)
        .field("background_color", &Slider::background_color)
        .field("fill_color", &Slider::fill_color)
        .field("handle_color", &Slider::handle_color)
        .field("on_value_changed", &Slider::on_value_changed)
        .op("set_value", &Slider::set_value);
}

// The hovered and held flags are not registered: they are live pointer state, not scene data.
void Button::register_type(Registry& r) {
    r.component<Button>("Button")
        .base<Widget>()
        .field("interactable", &Button::interactable)
        .field("on_click", &Button::on_click)
        .field("label", &Button::label)
        .field("label_color", &Button::label_color)
        .field("font_size", &Button::font_size)
        .field("normal_color", &Button::normal_color)
        .field("hovered_color", &Button::hovered_color)
        .field("pressed_color", &Button::pressed_color)
        .field("disabled_color", &Button::disabled_color)
        .field("key", &Button::key)
        .check([](const Button& b) { return font_size_fault(b.font_size); });
}

}  // namespace te
