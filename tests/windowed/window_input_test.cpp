// Clicks from the X server through SDL into a button: one press and release, however they fall
// among the frames, and also when the window has just been given the keyboard focus (a window
// manager does that on the very press that clicks; SDL on X11 would drop such a press).
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/ui_input.h"
#include "platform/input/sdl_input.h"
#include "platform/window/window.h"
#include "support/ui_test.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
// Xlib last: its macros (None, Status, True) would clash with names above.
#include <X11/Xlib.h>

namespace te {
namespace {

struct Counter : Component {
    int clicks = 0;
    void Click() { ++clicks; }
};

void register_counter(Registry& r) {
    r.component<Counter>("Counter").op("Click", &Counter::Click);
}

class WindowClicks : public test::UiTest {
  protected:
    WindowClicks() : UiTest(with_types({register_core_types, register_counter})) {}
    void SetUp() override {
        WindowConfig wc;
        wc.width = 640;
        wc.height = 360;
        wc.vsync = false;
        window_ = std::make_unique<Window>(wc);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_Window* w = SDL_GL_GetCurrentWindow();
        if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11)
            GTEST_SKIP() << "the window is not on an X11 display";
        display_ = info.info.x11.display;
        xwindow_ = info.info.x11.window;
        ASSERT_TRUE(input().open());
        window_->add_event_listener([this](const SDL_Event& e) { input().handle(e); });
        load(R"({"objects": [
            {"id": "gc", "name": "GC", "components": [{"type": "Counter"}]},
            {"id": "hud", "name": "Hud", "components": [{"type": "Canvas"}]},
            {"id": "ok", "name": "Ok", "parent": "hud", "components": [{"type": "Button",
                "rect": {"anchor": [0.3, 0.5], "size": [240, 120]},
                "on_click": [{"target": "gc", "op": "Click"}]}]}
        ]})");
        ui().set_screen(UiScreen::fit(window_->width(), window_->height()));
        // The pointer over the button, as a player's would be, and the window settled.
        const Vec2 p = at("Ok");
        XWarpPointer(display_, 0, xwindow_, 0, 0, 0, 0, static_cast<int>(p.x),
                     static_cast<int>(p.y));
        XSync(display_, False);
        for (int i = 0; i < 5; ++i) {
            SDL_Delay(20);
            frame();
        }
    }
    SdlInput& input() { return engine().system<SdlInput>(); }
    int clicks() { return find("GC").get_component<Counter>()->clicks; }
    // One frame: the events that came in, then the engine's step.
    void frame() {
        XSync(display_, False);
        window_->pump_events();
        frames(1);
    }
    // The keyboard focus taken away and given back, as a window manager does on a click.
    void refocus() {
        XSetInputFocus(display_, DefaultRootWindow(display_), RevertToPointerRoot, CurrentTime);
        XSetInputFocus(display_, xwindow_, RevertToPointerRoot, CurrentTime);
    }
    void button(bool down) {
        const Vec2 p = at("Ok");
        XEvent e{};
        e.xbutton.type = down ? ButtonPress : ButtonRelease;
        e.xbutton.display = display_;
        e.xbutton.window = xwindow_;
        e.xbutton.root = DefaultRootWindow(display_);
        e.xbutton.time = CurrentTime;
        e.xbutton.x = static_cast<int>(p.x);
        e.xbutton.y = static_cast<int>(p.y);
        e.xbutton.state = down ? 0 : Button1Mask;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        XSendEvent(display_, xwindow_, True, down ? ButtonPressMask : ButtonReleaseMask, &e);
    }

    std::unique_ptr<Window> window_;
    Display* display_ = nullptr;
    ::Window xwindow_ = 0;
};

TEST_F(WindowClicks, EachClickCountsOnceHoweverItFallsAmongFramesAndFocus) {
    struct Case {
        const char* what;
        bool focus_comes_in;   // the focus given to the window just before the press
        bool release_a_frame;  // the release in the frame after the press's
    };
    const Case cases[] = {
        {"press and release in one frame", false, false},
        {"press and release in two frames", false, true},
        {"the focus coming in with the press, one frame", true, false},
        {"the focus coming in with the press, two frames", true, true},
    };
    int expected = 0;
    for (const Case& c : cases) {
        if (c.focus_comes_in) refocus();
        button(true);
        if (c.release_a_frame) frame();
        button(false);
        frame();
        EXPECT_EQ(clicks(), ++expected) << c.what;
        expected = clicks();
        // Later frames bring no click of their own.
        frame();
        EXPECT_EQ(clicks(), expected) << c.what;
    }
}

}  // namespace
}  // namespace te
