#pragma once
// Keyboard, mouse, touch and game controllers from SDL into the engine: keys into Input (the
// packages read arrows and WASD themselves), the pad into the packages' axes ("Steer",
// "Mouse X"...) whenever it changes, pointers and
// fingers into the UI through UiInput, focus and presses from keys and pads. The window's event
// pump hands every SDL event to handle().
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/ui_input.h"

union SDL_Event;
struct _SDL_GameController;  // NOLINT(bugprone-reserved-identifier): SDL's own name for it

namespace te {

class MixerSystem;

class SdlInput : public EngineSystem {
  public:
    explicit SdlInput(Engine& engine);
    ~SdlInput() override;
    int order() const override { return system_order("SdlInput"); }

    // Opens the game-controller layer (pads plugged in now and later) and sets up the axis
    // keys the cockpit parts listen to. Safe without a window; false when SDL refuses.
    bool open();

    // One SDL event. Returns whether it was one of ours.
    bool handle(const SDL_Event& event);
    // Polls SDL's queue and handles everything (for use without a window's own pump).
    void pump();

    int controllers() const { return static_cast<int>(pads_.size()); }
    static constexpr float kDeadZone = 0.15f;  // of a stick, before it counts

  private:
    void key(const SDL_Event& e, bool down);
    void pad_axis(int axis, float value);
    void pad_button(int button, bool down);
    void set_axis(const std::string& name, float value);
    void lose_focus();

    Engine& engine_;
    bool opened_ = false;
    std::map<int, _SDL_GameController*> pads_;  // by joystick instance id
    // Last value written per pad axis: only changes are written.
    std::map<std::string, float> written_;
};

}  // namespace te
