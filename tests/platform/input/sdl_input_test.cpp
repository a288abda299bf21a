// SDL events as the window's pump delivers them (pushed by hand, no window needed), and a
// virtual game controller plugged in and out while the game runs.
#include "platform/input/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/packages/package_types.h"
#include "platform/physics/physics.h"
#include "support/ui_test.h"

namespace te {
namespace {

// Counts the calls to its two ops, so a test can tell one click from none or from two.
struct Pad : Component {
    int play = 0, pause = 0;
    void Play() { ++play; }
    void PauseGame() { ++pause; }
};

// The op names have to match the strings in the scene's on_click entries and in back_ops, since
// the buttons reach Pad through those names.
void register_pad(Registry& r) {
    r.component<Pad>("Pad").op("Play", &Pad::Play).op("PauseGame", &Pad::PauseGame);
}

class SdlInputTest : public test::UiTest {
  protected:
    SdlInputTest()
        : UiTest(with_types({register_core_types, register_physics_types, register_package_types,
                             register_pad})) {}
    // The scene is loaded first, then the input is opened. GTEST_SKIP returns from SetUp and keeps
    // the test body from running, so the tests can rely on an open input and a set screen size.
    void SetUp() override {
        load(R"({"objects": [
            {"id": "gc", "name": "GC", "components": [{"type": "Pad"}]},
            {"id": "hud", "name": "Hud", "components": [{"type": "Canvas"}]},
            {"id": "play", "name": "Play", "parent": "hud", "components": [{"type": "Button",
                "rect": {"anchor": [0.5, 0.5], "size": [200, 100]},
                "on_click": [{"target": "gc", "op": "Play"}]}]},
            {"id": "pause", "name": "Pause", "parent": "hud", "components": [{"type": "Button",
                "rect": {"anchor": [1, 1], "offset": [-60, -60], "size": [80, 80]},
                "on_click": [{"target": "gc", "op": "PauseGame"}]}]},
            {"id": "thr", "name": "Throttle", "parent": "hud", "components": [{"type": "Slider",
                "direction": "bottom_to_top", "axis": "Throttle",
                "rect": {"anchor": [0, 0], "offset": [100, 200], "size": [80, 300]}}]},
            {"id": "stick", "name": "Stick", "parent": "hud", "components": [{"type": "VirtualJoystick",
                "horizontal_axis": "Mouse X", "vertical_axis": "Mouse Y", "keyboard": false,
                "rect": {"anchor": [0, 0.5], "offset": [200, 0], "size": [200, 200]}}]},
            {"id": "steer", "name": "Steer", "parent": "hud", "components": [{"type": "Slider",
                "min_value": -1, "max_value": 1,
                "rect": {"anchor": [1, 0], "offset": [-300, 100], "size": [400, 80]}}]}
        ]})");
        if (!input().open()) GTEST_SKIP() << "SDL's game-controller layer is not available";
        ui().set_screen(UiScreen::fit(2340, 1080));
        // Names the op that going back stands for. Escape and the controller's B button find the
        // shown button carrying this op, which is how they raise pad().pause.
        ui().back_ops = {"PauseGame"};
    }
    SdlInput& input() { return engine().system<SdlInput>(); }
    Pad& pad() { return *find("GC").get_component<Pad>(); }
    float axis(const char* name) { return engine().input().axis(name); }
    // Hands the event straight to handle, bypassing SDL's queue. The effect on the key state is
    // read after a frame has run.
    void send_key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        input().handle(e);
    }
    // Motion and button data are different members of SDL's event union, so the position has to go
    // into the one that matches the type. SDL keeps these coordinates as whole numbers, hence the
    // casts.
    void mouse(Uint32 type, Vec2 p) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<int>(p.x);
            e.motion.y = static_cast<int>(p.y);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(p.x);
            e.button.y = static_cast<int>(p.y);
        }
        input().handle(e);
    }
    // SDL reports finger positions as fractions of the window, so the pixel position is divided by
    // the screen size: the middle of the width goes out as 0.5. Each finger id must stay the same
    // from down to up, because it tells the simultaneous drags apart.
    void finger(Uint32 type, SDL_FingerID id, Vec2 p) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = p.x / static_cast<float>(ui().screen().width);
        e.tfinger.y = p.y / static_cast<float>(ui().screen().height);
        input().handle(e);
    }
};

TEST_F(SdlInputTest, KeysReachTheKeyStateAndEscapePauses) {
    // SDL orders its digit scancodes 1 to 9 and then 0, so 9 and 0 together would expose a mapping
    // that counts up from 0. Keypad Enter is expected to arrive as the plain Enter key.
    const std::pair<SDL_Scancode, Key> keys[] = {{SDL_SCANCODE_Z, Key::Z},
                                                 {SDL_SCANCODE_9, Key::Alpha9},
                                                 {SDL_SCANCODE_0, Key::Alpha0},
                                                 {SDL_SCANCODE_LEFT, Key::Left},
                                                 {SDL_SCANCODE_KP_ENTER, Key::Enter},
                                                 {SDL_SCANCODE_LSHIFT, Key::LeftShift}};
    for (auto [code, k] : keys) {
        send_key(code, true);
        frames(1);
        EXPECT_TRUE(engine().input().pressed(k)) << static_cast<int>(k);
        send_key(code, false);
        frames(1);
        EXPECT_FALSE(engine().input().held(k)) << static_cast<int>(k);
    }
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.repeat = 1;
    repeat.key.keysym.scancode = SDL_SCANCODE_Z;
    // Z was released in the loop above, so if it were held afterwards, only this repeat could have
    // caused it.
    input().handle(repeat);  // held-down repeats are not new presses
    frames(1);
    EXPECT_FALSE(engine().input().held(Key::Z));
    // Escape presses the shown pause button.
    send_key(SDL_SCANCODE_ESCAPE, true);
    frames(1);
    EXPECT_EQ(pad().pause, 1);
}

TEST_F(SdlInputTest, AStickOrTouchJoystickHoldsTheCockpitKeys) {
    // As the on-screen joystick would publish it: turning right and pitching down.
    engine().input().set_axis("Mouse X", 0.9f);
    engine().input().set_axis("Mouse Y", 0.9f);
    frames(1);
    EXPECT_TRUE(engine().input().held(Key::X));
    EXPECT_FALSE(engine().input().held(Key::Z));
    EXPECT_TRUE(engine().input().held(Key::S));
    // The sign picks the key of the pair: positive holds X, negative holds Z. Swinging from 0.9 to
    // -0.9 has to release one and hold the other within a single frame.
    engine().input().set_axis("Mouse X", -0.9f);
    frames(1);
    EXPECT_TRUE(engine().input().held(Key::Z));
    EXPECT_FALSE(engine().input().held(Key::X));
    // A key of the pair held on the keyboard wins over the stick.
    send_key(SDL_SCANCODE_X, true);
    // The axis still stands at -0.9, which alone would hold Z, so Z being up shows that the
    // keyboard's X suppressed it.
    frames(1);
    EXPECT_TRUE(engine().input().held(Key::X));
    EXPECT_FALSE(engine().input().held(Key::Z));
    send_key(SDL_SCANCODE_X, false);
    engine().input().set_axis("Mouse X", 0.2f);  // inside the threshold: nothing held
    frames(1);
    EXPECT_FALSE(engine().input().held(Key::X));
    EXPECT_FALSE(engine().input().held(Key::Z));
}

TEST_F(SdlInputTest, MouseClicksAndTwoFingersGoThroughTheUi) {
    // No frame runs between these mouse events and the checks: hover and click take effect inside
    // handle.
    mouse(SDL_MOUSEMOTION, at("Play"));
    EXPECT_EQ(widget<Button>("Play").look(), Button::Look::hovered);
    mouse(SDL_MOUSEBUTTONDOWN, at("Play"));
    mouse(SDL_MOUSEBUTTONUP, at("Play"));
    EXPECT_EQ(pad().play, 1);
    EXPECT_EQ(engine().ui().selected(), &find("Play"));
    // Mouse events SDL makes from touches are not clicked twice.
    SDL_Event synthetic{};
    synthetic.type = SDL_MOUSEBUTTONDOWN;
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    synthetic.button.button = SDL_BUTTON_LEFT;
    EXPECT_FALSE(input().handle(synthetic));

    // One finger steers while another holds the throttle.
    finger(SDL_FINGERDOWN, 3, at("Steer", {0.5f, 0.5f}));
    finger(SDL_FINGERDOWN, 4, at("Throttle", {0.5f, 0.1f}));
    finger(SDL_FINGERMOTION, 3, at("Steer", {0.0f, 0.5f}));
    finger(SDL_FINGERMOTION, 4, at("Throttle", {0.5f, 0.8f}));
    EXPECT_NEAR(widget<Slider>("Steer").value(), -1.0f, 0.01);
    EXPECT_NEAR(widget<Slider>("Throttle").value(), 0.8f, 0.01);
    finger(SDL_FINGERUP, 3, at("Steer", {0.0f, 0.5f}));
    // Lifting finger 3 must not end finger 4's drag, so Throttle still follows it down to 0.5.
    finger(SDL_FINGERMOTION, 4, at("Throttle", {0.5f, 0.5f}));
    EXPECT_NEAR(widget<Slider>("Throttle").value(), 0.5f, 0.01);

    // A third finger on the on-screen stick: its axes read the drag, and the cockpit keys
    // follow a frame later.
    finger(SDL_FINGERDOWN, 5, at("Stick"));
    finger(SDL_FINGERMOTION, 5, at("Stick", {1.0f, 0.5f}));  // hard right
    frames(2);
    EXPECT_NEAR(axis("Mouse X"), 1.0f, 0.01);
    EXPECT_NEAR(axis("Mouse Y"), 0.0f, 0.01);
    EXPECT_TRUE(engine().input().held(Key::X));
    finger(SDL_FINGERUP, 5, at("Stick", {1.0f, 0.5f}));
    frames(2);
    EXPECT_NEAR(axis("Mouse X"), 0.0f, 0.01);
    EXPECT_FALSE(engine().input().held(Key::X));

    // The window losing focus lets go of fingers and keys.
    send_key(SDL_SCANCODE_UP, true);
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input().handle(lost);
    frames(1);
    // The pointer id combines touch device 1, as set in finger(), with finger 4: 1 + 1048576 + 4 =
    // 1048581.
    EXPECT_EQ(ui().captured(1 + (1LL << 20) + 4), nullptr);
    EXPECT_FALSE(engine().input().held(Key::Up));
}

TEST_F(SdlInputTest, AControllerPluggedInMidRunDrivesAxesAndButtons) {
    frames(3);  // running, no pad yet
    EXPECT_EQ(input().controllers(), 0);
    const int device = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    // Attaching the device only queues SDL's event for it; the pump is what makes the input open
    // the controller.
    input().pump();
    ASSERT_EQ(input().controllers(), 1);
    // SDL returns a handle here only for a joystick that is already open, so this has to come
    // after the pump. The device index is turned into an instance id first, as the lookup needs.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(stick, nullptr);
    // The order matters: the virtual value is stored, SDL_JoystickUpdate turns it into an event,
    // and the pump delivers that event.
    auto set = [&](int axis, Sint16 v) {
        SDL_JoystickSetVirtualAxis(stick, axis, v);
        SDL_JoystickUpdate();
        input().pump();
    };
    // Press and release are each updated and pumped. Setting 1 and then 0 before one update would
    // leave SDL no change to report.
    auto button = [&](int b) {
        SDL_JoystickSetVirtualButton(stick, b, 1);
        SDL_JoystickUpdate();
        input().pump();
        SDL_JoystickSetVirtualButton(stick, b, 0);
        SDL_JoystickUpdate();
        input().pump();
    };
    set(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    set(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed forward
    set(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    EXPECT_NEAR(axis("Steer"), 1.0f, 1e-3);
    EXPECT_NEAR(axis("Mouse X"), 1.0f, 1e-3);
    // SDL's stick Y is negative when pushed forward, so the raw -32768 reads as +1 on both Mouse Y
    // and Vertical.
    EXPECT_NEAR(axis("Mouse Y"), 1.0f, 1e-3);  // forward: nose down
    EXPECT_NEAR(axis("Vertical"), 1.0f, 1e-3);
    EXPECT_NEAR(axis("Throttle"), 1.0f, 1e-3);
    set(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
    // 3000 of 32767 is about 0.09. The dead zone yields exactly 0, not merely a small value, so
    // the comparison is exact.
    EXPECT_EQ(axis("Steer"), 0.0f);
    // The throttle slider follows the trigger it is given.
    frames(1);
    EXPECT_NEAR(widget<Slider>("Throttle").value(), 1.0f, 1e-3);
    set(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);  // a virtual trigger at rest
    frames(1);
    // A virtual trigger's raw axis spans -32768 to 32767, so its lowest value, not 0, means
    // released and brings the slider to 0.
    EXPECT_NEAR(widget<Slider>("Throttle").value(), 0.0f, 1e-3);
    // A focuses, the D-pad moves, A presses; B goes back (the pause button).
    button(SDL_CONTROLLER_BUTTON_A);
    // With nothing focused, the first A only moves the focus to Play and does not press it; the
    // count of 1 after the second A confirms this.
    EXPECT_EQ(ui().focused(), &widget<Button>("Play"));
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(ui().focused(), &widget<Button>("Pause"));
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    button(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(pad().play, 1);
    button(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(pad().pause, 1);
    // Pulled out: what it held is let go.
    SDL_JoystickDetachVirtual(device);
    // The left stick was never moved back from full forward, so Mouse Y can only reach 0 because
    // handling the removal clears it.
    input().pump();
    EXPECT_EQ(input().controllers(), 0);
    EXPECT_EQ(axis("Mouse Y"), 0.0f);
    EXPECT_EQ(axis("Throttle"), 0.0f);
}

}  // namespace
}  // namespace te
