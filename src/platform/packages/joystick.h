#pragma once
// The virtual-joystick package: an on-screen stick that publishes two named axes in [-1, 1]
// ("Horizontal"/"Vertical" for walking, "Mouse X"/"Mouse Y" for the plane). The keyboard
// (arrows or WASD) feeds the same axes, and the window's gamepad writes them directly. The
// stick writes while it is dragged or a key is held, and 0 once when let go; not shown (its
// overlay's canvas off, or its object inactive) it writes 0 once and then nothing.
#include <string>

#include "platform/core/math.h"
#include "platform/core/ui.h"

namespace te {

class VirtualJoystick : public Widget {
  public:
    static void register_type(Registry& registry);
    std::string horizontal_axis = "Horizontal";
    std::string vertical_axis = "Vertical";
    bool keyboard = true;
    float dead_zone = 0.1f;  // of the stick's travel
    float radius = 100;      // travel of the knob, reference pixels

    // Touch: the knob dragged to `offset` pixels from the stick's centre (y up), or let go.
    void drag(const Vec2& offset);
    void release();
    // The knob alone, each component in [-1, 1].
    const Vec2& stick() const { return stick_; }
    // The published values.
    float horizontal() const { return value_.x; }
    float vertical() const { return value_.y; }

    // Fingers and the mouse on the stick (through UiInput): dragged from its centre.
    bool takes_pointer() const override { return true; }
    void pointer_down(const PointerEvent& e) override { pointer_drag(e); }
    void pointer_drag(const PointerEvent& e) override;
    void pointer_up(const PointerEvent&, bool) override { release(); }
    bool knob(Vec2& offset) const override {
        offset = stick_;
        return true;
    }

    void on_frame() override;
    void on_disable() override;

  private:
    void publish(const Vec2& v);
    Vec2 stick_{0, 0};
    Vec2 value_{0, 0};
    bool holding_ = false;      // wrote a non-zero value last frame
    bool was_visible_ = false;  // shown last frame
};

}  // namespace te
