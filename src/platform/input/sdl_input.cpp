/*
 * Turns SDL events into engine input. handle() sorts them by type: keys go through the settings'
 * bindings into Input, mouse and fingers become UiInput pointers, and pad events become axis
 * values or UI actions. open() has to succeed before pads are reported, and a pad's events count
 * once its "added" event has put it in pads_. Axis values from all pads pass through one table of
 * last written values, which drops repeats.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/mixer_audio.h"
#include "platform/core/log.h"
#include "platform/packages/input_axes.h"
#include "platform/services/settings.h"

namespace te {

namespace {

// Returns &out when the scancode has a Key, or null with `out` untouched. Scancodes name a key's
// position on the keyboard, so the result does not change with the user's layout.
Key* key_of(SDL_Scancode code, Key& out) {
    // Letters and digits are mapped by distance, which needs Key to list A to Z and Alpha1 to
    // Alpha9 in the same unbroken order as SDL: the scancode for C is 2 past A, so it gives Key::A
    // + 2.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        out = static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
        return &out;
    }
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
        out = static_cast<Key>(static_cast<int>(Key::Alpha1) + (code - SDL_SCANCODE_1));
        return &out;
    }
    switch (code) {
        // SDL numbers 0 after 9, outside the range above, so it needs its own case.
        case SDL_SCANCODE_0:
            out = Key::Alpha0;
            break;
        case SDL_SCANCODE_SPACE:
            out = Key::Space;
            break;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            out = Key::Enter;
            break;
        case SDL_SCANCODE_ESCAPE:
            out = Key::Escape;
            break;
        case SDL_SCANCODE_TAB:
            out = Key::Tab;
            break;
        case SDL_SCANCODE_BACKSPACE:
            out = Key::Backspace;
            break;
        case SDL_SCANCODE_LSHIFT:
            out = Key::LeftShift;
            break;
        case SDL_SCANCODE_RSHIFT:
            out = Key::RightShift;
            break;
        case SDL_SCANCODE_LCTRL:
            out = Key::LeftControl;
            break;
        case SDL_SCANCODE_RCTRL:
            out = Key::RightControl;
            break;
        case SDL_SCANCODE_UP:
            out = Key::Up;
            break;
        case SDL_SCANCODE_DOWN:
            out = Key::Down;
            break;
        case SDL_SCANCODE_LEFT:
            out = Key::Left;
            break;
        case SDL_SCANCODE_RIGHT:
            out = Key::Right;
            break;
        default:
            return nullptr;
    }
    return &out;
}

// Rescales what lies beyond the dead zone to start from 0, so the value does not jump at the edge:
// 0.15 gives 0, 0.575 gives (0.575 - 0.15) / 0.85 = 0.5, and 1 stays 1. The sign is put back at
// the end.
float dead_zone(float v) {
    const float a = std::abs(v);
    if (a < SdlInput::kDeadZone) return 0.0f;
    return std::copysign((a - SdlInput::kDeadZone) / (1 - SdlInput::kDeadZone), v);
}

}  // namespace

SdlInput::SdlInput(Engine& engine) : engine_(engine) {}

// Pads are closed while the controller subsystem still runs. It is quit only if open() started it,
// since SDL counts starts and quits per subsystem.
SdlInput::~SdlInput() {
    for (auto& [id, pad] : pads_)
        SDL_GameControllerClose(pad);
    if (opened_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// A second call changes nothing, which keeps the one start matched by the one quit in the
// destructor. After a failure opened_ stays false, so the call can be tried again.
bool SdlInput::open() {
    if (opened_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log_warning(std::string("No game controllers: ") + SDL_GetError());
        return false;
    }
    opened_ = true;
    engine_.system<UiInput>();  // focus, keys and sliders that follow axes, every frame
    // The cockpit's yoke, ailerons and rudder listen to Z and X, the elevator to A and S:
    // a stick, a pad or the touch joystick turning or pitching holds those keys too.
    Input& in = engine_.input();
    in.bind_axis_keys("Mouse X", Key::Z, Key::X);
    in.bind_axis_keys("Mouse Y", Key::A, Key::S);
    // Pads already plugged in arrive as "added" events on the first pump.
    return true;
}

// Takes events off SDL's queue and drops those handle() does not want, so another loop polling the
// same queue would miss them.
void SdlInput::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle(e);
}

// A resting stick reports small movements that the dead zone turns into 0 again and again.
// Skipping equal values keeps those from overwriting what another control has set on the same
// axis.
void SdlInput::set_axis(const std::string& name, float value) {
    auto it = written_.find(name);
    if (it != written_.end() && it->second == value) return;
    written_[name] = value;
    engine_.input().set_axis(name, value);
}

void SdlInput::key(const SDL_Event& e, bool down) {
    // The system's auto-repeat sends further presses while a key is held; Input gets just the
    // first.
    if (e.key.repeat) return;
    Key k{};
    if (!key_of(e.key.keysym.scancode, k)) return;
    SettingsStore& settings = SettingsStore::of(engine_);
    // The settings panel waiting for a key to bind takes the press; the game never sees it.
    if (down && settings.offer_key(k)) return;
    // The key passed on can differ from the one pressed, and no result means the event is dropped.
    // Press and release use the same lookup, so both name the same key while the bindings stand.
    const std::optional<Key> read = settings.key_read_for(k);
    if (!read) return;
    if (down)
        engine_.input().key_down(*read);
    else
        engine_.input().key_up(*read);
}

// `value` is about -1 to 1 for sticks and 0 to 1 for triggers. Also called with 0 for each axis
// when a pad is removed, so an axis added here is let go without further work.
void SdlInput::pad_axis(int axis, float value) {
    // The pad writes the packages' axes itself, on every change (the on-screen controls write
    // only while touched). SDL has down positive on the sticks; ours is up.
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            // One stick feeds three axes, so whichever of them a package reads, it gets the same
            // value.
            for (const char* name : {axes::kSteer, axes::kHorizontal, axes::kMouseX})
                set_axis(name, dead_zone(value));
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            // A stick pushed fully up reads -1 and is written as 1.
            set_axis(axes::kVertical, -dead_zone(value));
            set_axis(axes::kMouseY, -dead_zone(value));  // pushed forward: the nose goes down
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            // Triggers rest at 0 and get no dead zone, so a light pull already counts; the clamp
            // keeps a negative reading from becoming reverse throttle.
            set_axis(axes::kThrottle, std::max(0.0f, value));
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            set_axis(axes::kBrake, std::max(0.0f, value));
            break;
        default:
            break;
    }
}

void SdlInput::pad_button(int button, bool down) {
    // Actions happen once on the press, so releases have nothing to undo.
    if (!down) return;
    const char* name =
        SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    // SDL gives null for a button it has no name for, and the bindings are looked up by name.
    if (!name) return;
    SettingsStore& settings = SettingsStore::of(engine_);
    // As with keys, a settings panel waiting for a button takes the press, and no action follows.
    if (settings.offer_button(name)) return;
    // What each button does follows the player's pad bindings.
    const std::string action = settings.pad_action_for(name);
    UiInput& ui = engine_.system<UiInput>();
    if (action == "confirm") {
        // With nothing focused, the first press just gives focus, so a player does not set off a
        // control before seeing which one is chosen.
        if (!ui.focused())
            ui.focus_next();
        else
            ui.press_focused();
    } else if (action == "back" || action == "pause") {
        ui.back();
    } else if (action == "focus_up") {
        // Directions use the UI's axes, where y points up.
        ui.focus_toward({0, 1});
    } else if (action == "focus_down") {
        ui.focus_toward({0, -1});
    } else if (action == "focus_left") {
        ui.focus_toward({-1, 0});
    } else if (action == "focus_right") {
        ui.focus_toward({1, 0});
    }
}

// Ends held keys and pointers, so nothing stays pressed while the window is in the background. The
// mixer is looked up and tested for null because the game can run without sound.
void SdlInput::lose_focus() {
    engine_.input().release_all();
    engine_.system<UiInput>().cancel_pointers();
    if (auto* mixer = engine_.find_system<MixerSystem>(); mixer && mixer->mixer())
        mixer->mixer()->set_focus_lost(true);
}

bool SdlInput::handle(const SDL_Event& e) {
    UiInput& ui = engine_.system<UiInput>();
    const UiScreen& screen = ui.screen();
    // High-DPI windows report the mouse in points; the UI works in drawable pixels.
    auto mouse_at = [&](int x, int y) {
        // A window 1280 points wide with a 2560 pixel drawable gives 2, so a click at (100, 50)
        // becomes (200, 100). The ratio stays 1 when the window is gone or has no width.
        float ratio = 1.0f;
        // The event is a union, so the window id has to be read from the member that matches its
        // type.
        if (SDL_Window* w = SDL_GetWindowFromID(e.type == SDL_MOUSEMOTION ? e.motion.windowID
                                                                          : e.button.windowID)) {
            int ww = 0, wh = 0, dw = 0, dh = 0;
            SDL_GetWindowSize(w, &ww, &wh);
            SDL_GL_GetDrawableSize(w, &dw, &dh);
            if (ww > 0 && dw > 0) ratio = static_cast<float>(dw) / static_cast<float>(ww);
        }
        return Vec2(static_cast<float>(x), static_cast<float>(y)) * ratio;
    };
    auto finger_at = [&](float x, float y) {
        // SDL reports fingers as fractions of the window, so x = 0.5 on a screen 1280 wide is
        // pixel 640.
        return Vec2(x * static_cast<float>(screen.width), y * static_cast<float>(screen.height));
    };
    // Fingers get ids of their own, never the mouse's 0.
    auto finger_id = [](const SDL_TouchFingerEvent& f) {
        // The touch device fills the bits above the finger's number: device 1, finger 2 gives 1 +
        // 1048576 + 2 = 1048579.
        return 1 + (static_cast<long long>(f.touchId) << 20) + static_cast<long long>(f.fingerId);
    };
    switch (e.type) {
        case SDL_KEYDOWN:
            key(e, true);
            return true;
        case SDL_KEYUP:
            key(e, false);
            return true;
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as mouse events; the finger events carry them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return false;
            ui.pointer_down(0, mouse_at(e.button.x, e.button.y));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return false;
            ui.pointer_up(0, mouse_at(e.button.x, e.button.y));
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            ui.pointer_move(0, mouse_at(e.motion.x, e.motion.y));
            return true;
        case SDL_FINGERDOWN:
            ui.pointer_down(finger_id(e.tfinger), finger_at(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERMOTION:
            ui.pointer_move(finger_id(e.tfinger), finger_at(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERUP:
            ui.pointer_up(finger_id(e.tfinger), finger_at(e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_CONTROLLERDEVICEADDED: {
            // Here `which` is a device index, while the other controller events carry the instance
            // id. The index can change as pads come and go, so pads_ is keyed by the id.
            SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
            if (!pad) {
                log_warning(std::string("Game controller could not be opened: ") + SDL_GetError());
                return true;
            }
            const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (pads_.count(id)) {
                // Opening an open pad again returns the same pointer with its count raised, so
                // this close drops the extra count and the stored pad stays open.
                SDL_GameControllerClose(pad);  // already open (added twice at start-up)
                return true;
            }
            pads_[id] = pad;
            const char* name = SDL_GameControllerName(pad);
            log_info(std::string("Game controller connected: ") + (name ? name : "unnamed"));
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads_.find(e.cdevice.which);
            // A pad that failed to open was never stored, so its removal has nothing to release.
            if (it == pads_.end()) return true;
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
            // A pad pulled out mid-turn lets go of what it held.
            for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
                pad_axis(a, 0.0f);
            log_info("Game controller disconnected");
            return true;
        }
        case SDL_CONTROLLERAXISMOTION:
            // Motion from a pad not held in pads_ is left to the caller as not ours.
            if (!pads_.count(e.caxis.which)) return false;
            pad_axis(e.caxis.axis, static_cast<float>(e.caxis.value) / 32767.0f);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (!pads_.count(e.cbutton.which)) return false;
            pad_button(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                lose_focus();
                return true;
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                if (auto* mixer = engine_.find_system<MixerSystem>(); mixer && mixer->mixer())
                    mixer->mixer()->set_focus_lost(false);
                return true;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace te
