#include "platform/core/ui_input.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"

namespace te {

PointerEvent UiInput::event(long long id, const Vec2& reference, const Widget& w) const {
    const UiBox box = layout(w, screen_);
    return {id, reference, box.local(reference), box.size()};
}

Widget* UiInput::hit(const Vec2& reference) const {
    const auto order = ui_draw_order(engine_.scene());
    const std::size_t start = ui_input_start(order);
    for (std::size_t i = order.size(); i-- > start;) {
        Widget* w = order[i];
        // Texts never catch a pointer: a caption or a notice over a control lets it through.
        if (dynamic_cast<Text*>(w) || !layout(*w, screen_).contains(reference)) continue;
        // The widget itself or the nearest one above it that takes pointers.
        for (SceneObject* o = &w->object(); o; o = o->parent())
            for (Widget* c : o->get_components<Widget>())
                if (c->visible() && c->takes_pointer()) return c;
        return nullptr;  // an image that takes nothing covers the point
    }
    return nullptr;
}

Widget* UiInput::captured(long long id) const {
    for (const auto& c : captures_)
        if (c.id == id) return c.widget.get();
    return nullptr;
}

void UiInput::pointer_down(long long id, const Vec2& window) {
    pointer_up(id, window);  // a lost release: the old press ends first
    const Vec2 ref = screen_.to_reference(window);
    Widget* w = hit(ref);
    if (!w) return;
    captures_.push_back({id, Ref<Widget>(w)});
    w->pointer_down(event(id, ref, *w));
}

void UiInput::pointer_move(long long id, const Vec2& window) {
    const Vec2 ref = screen_.to_reference(window);
    if (id == 0) {  // the mouse hovers; fingers do not
        Button* over = dynamic_cast<Button*>(hit(ref));
        if (Button* old = hover_.get(); old && old != over) old->hovered = false;
        if (over) over->hovered = true;
        hover_ = Ref<Button>(over);
    }
    if (Widget* w = captured(id); w && w->visible()) w->pointer_drag(event(id, ref, *w));
}

void UiInput::pointer_up(long long id, const Vec2& window) {
    auto it = std::find_if(captures_.begin(), captures_.end(),
                           [&](const Capture& c) { return c.id == id; });
    if (it == captures_.end()) return;
    Ref<Widget> held = it->widget;
    captures_.erase(it);
    Widget* w = held.get();
    if (!w) return;
    const Vec2 ref = screen_.to_reference(window);
    const bool inside = w->visible() && layout(*w, screen_).contains(ref);
    w->pointer_up(event(id, ref, *w), inside);
}

void UiInput::cancel_pointers() {
    auto captures = std::move(captures_);
    captures_.clear();
    for (auto& c : captures)
        if (Widget* w = c.widget.get()) {
            const UiBox box = layout(*w, screen_);
            // Lifted where it stood last is unknown: outside, so nothing is clicked.
            w->pointer_up({c.id, box.max + Vec2(1, 1), {2, 2}, box.size()}, false);
        }
    if (Button* h = hover_.get()) h->hovered = false;
    hover_ = {};
}

std::vector<Button*> UiInput::focusable() const {
    std::vector<Button*> out;
    focusable(ui_draw_order(engine_.scene()), out);
    return out;
}

void UiInput::focusable(const std::vector<Widget*>& order, std::vector<Button*>& out) const {
    out.clear();
    for (std::size_t i = ui_input_start(order); i < order.size(); ++i)
        if (auto* b = dynamic_cast<Button*>(order[i]); b && b->interactable) out.push_back(b);
}

void UiInput::focus_next(bool backwards) {
    const auto buttons = focusable();
    if (buttons.empty()) {
        focus_ = {};
        return;
    }
    auto it = std::find(buttons.begin(), buttons.end(), focus_.get());
    size_t i = 0;
    if (it == buttons.end())
        i = backwards ? buttons.size() - 1 : 0;
    else {
        const size_t at = static_cast<size_t>(it - buttons.begin());
        i = backwards ? (at + buttons.size() - 1) % buttons.size() : (at + 1) % buttons.size();
    }
    focus_ = Ref<Button>(buttons[i]);
}

void UiInput::focus_toward(const Vec2& direction) {
    Button* from = focus_.get();
    const auto buttons = focusable();
    if (!from || std::find(buttons.begin(), buttons.end(), from) == buttons.end()) {
        focus_next();
        return;
    }
    const Vec2 at = layout(*from, screen_).center();
    const Vec2 dir = glm::normalize(direction);
    Button* best = nullptr;
    float best_score = 0;
    for (Button* b : buttons) {
        if (b == from) continue;
        const Vec2 d = layout(*b, screen_).center() - at;
        const float along = glm::dot(d, dir);
        if (along <= 1e-3f) continue;  // not that way
        const float across = std::abs(d.x * dir.y - d.y * dir.x);
        // Nearest along the way, with sideways distance counting double.
        const float score = along + 2 * across;
        if (!best || score < best_score) {
            best = b;
            best_score = score;
        }
    }
    if (best) focus_ = Ref<Button>(best);
}

bool UiInput::press_focused() {
    Button* b = focus_.get();
    return b && engine_.ui().press(*b);
}

bool UiInput::back() {
    const auto buttons = focusable();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        if ((*it)->key == "Escape") return engine_.ui().press(**it);
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        for (const auto& binding : (*it)->on_click)
            if (std::find(back_ops.begin(), back_ops.end(), binding.op) != back_ops.end())
                return engine_.ui().press(**it);
    return false;
}

void UiInput::input() {
    const Input& in = engine_.input();
    if (in.pressed(Key::Escape)) back();
    if (in.pressed(Key::Tab)) focus_next(in.held(Key::LeftShift) || in.held(Key::RightShift));
    // Arrows also drive and walk: they move the focus only once a button has it.
    if (focus_) {
        if (in.pressed(Key::Up)) focus_toward({0, 1});
        if (in.pressed(Key::Down)) focus_toward({0, -1});
        if (in.pressed(Key::Left)) focus_toward({-1, 0});
        if (in.pressed(Key::Right)) focus_toward({1, 0});
        if (in.pressed(Key::Enter) || in.pressed(Key::Space)) press_focused();
    }
    // Sliders that follow an axis move when the axis does, and only then, so a finger on the
    // slider is not overridden by an axis at rest. One just shown takes the axis as it finds
    // it: what another control left there (a car's pedal) is not a move of this slider.
    ui_draw_order(engine_.scene(), order_);
    const std::vector<Widget*>& order = order_;
    std::vector<Slider*>& shown = shown_;
    shown.clear();
    for (Widget* w : order)
        if (auto* s = dynamic_cast<Slider*>(w); s && !s->axis.empty()) {
            shown.push_back(s);
            const float v = in.axis(s->axis);
            if (!s->axis_shown_)
                s->axis_seen_ = v;
            else if (v != s->axis_seen_) {
                s->axis_seen_ = v;
                s->set_value(v);
            }
        }
    for (Slider* s : engine_.scene().components<Slider>())
        s->axis_shown_ = std::find(shown.begin(), shown.end(), s) != shown.end();
    // Sliders with keys of their own step while shown, and not under a modal panel.
    const bool modal = ui_input_start(order) > 0;
    for (Widget* w : order)
        if (auto* s = dynamic_cast<Slider*>(w); s && s->interactable) {
            auto key = [&](const std::string& name, bool pressed) {
                Key k{};
                return !name.empty() && key_from_name(name, k) &&
                       (pressed ? in.pressed(k) : in.held(k));
            };
            const int dir =
                (key(s->increase_key, false) ? 1 : 0) - (key(s->decrease_key, false) ? 1 : 0);
            if (dir == 0 || modal) {
                s->key_next_ = -1;
                continue;
            }
            const double now = engine_.time().unscaled_now();
            const bool pressed = key(s->increase_key, true) || key(s->decrease_key, true);
            if (!pressed && (s->key_next_ < 0 || now < s->key_next_)) continue;
            s->key_next_ = now + (pressed ? 0.3 : std::max(0.02f, s->key_repeat));
            s->set_value(s->value() +
                         static_cast<float>(dir) * s->key_step * (s->max_value - s->min_value));
        }
    // Buttons with a key of their own (Escape is handled above, with its fallback).
    // What the sliders' moves left shown, as a fresh look would find it.
    ui_draw_order(engine_.scene(), order_);
    focusable(order_, buttons_);
    for (Button* b : buttons_) {
        Key k{};
        if (!b->key.empty() && b->key != "Escape" && key_from_name(b->key, k) && in.pressed(k)) {
            engine_.ui().press(*b);
            break;  // the press may have changed what is shown
        }
    }
}

void UiInput::scene_unloading() {
    cancel_pointers();
    focus_ = {};
}

}  // namespace te
