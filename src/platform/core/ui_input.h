#pragma once
// Pointers, touches, keys and pad buttons on the UI. Every device comes through here: a
// finger or the mouse takes the topmost widget under it and keeps it until lifted (so several
// fingers work at once), and a press lands in Ui::press like a tap. Keyboard and pad move a
// focus between the shown buttons and press it.
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/ui.h"
#include "platform/core/ui_layout.h"

namespace te {

class UiInput : public EngineSystem {
  public:
    explicit UiInput(Engine& engine) : engine_(engine) {}
    int order() const override { return system_order("UiInput"); }

    void set_screen(const UiScreen& screen) { screen_ = screen; }
    const UiScreen& screen() const { return screen_; }

    // Positions in window pixels (origin top left). The mouse is pointer 0.
    void pointer_down(long long id, const Vec2& window);
    void pointer_move(long long id, const Vec2& window);
    void pointer_up(long long id, const Vec2& window);
    // Lifts every pointer without a click (focus lost, device gone).
    void cancel_pointers();
    // The widget a pointer holds; nullptr when none.
    Widget* captured(long long id) const;
    // The topmost shown widget under a point that would take it (a button, slider or stick,
    // or the widget above a text or image that does); nullptr when the point is free or an
    // image that takes nothing covers it.
    Widget* hit(const Vec2& reference) const;

    // Focus: Tab (backwards with Shift), arrows and the pad's D-pad; Enter, Space and the
    // pad's A press the focused button.
    Button* focused() const { return focus_.get(); }
    void focus_next(bool backwards = false);
    void focus_toward(const Vec2& direction);  // y up
    bool press_focused();
    // Escape and the pad's B: the topmost shown button whose key is "Escape", else the
    // topmost shown button bound to one of `back_ops` (the game's pause and back commands).
    bool back();
    std::vector<std::string> back_ops;

    // Keys of this frame: focus and presses, and buttons with their own key.
    void input() override;
    void scene_unloading() override;

  private:
    std::vector<Button*> focusable() const;
    void focusable(const std::vector<Widget*>& order, std::vector<Button*>& out) const;
    struct Capture {
        long long id;
        Ref<Widget> widget;
    };
    PointerEvent event(long long id, const Vec2& reference, const Widget& w) const;
    Engine& engine_;
    UiScreen screen_;
    std::vector<Capture> captures_;
    Ref<Button> hover_;
    Ref<Button> focus_;
    // Kept between frames so a frame's walk over the shown widgets allocates nothing.
    std::vector<Widget*> order_;
    std::vector<Slider*> shown_;
    std::vector<Button*> buttons_;
};

}  // namespace te
