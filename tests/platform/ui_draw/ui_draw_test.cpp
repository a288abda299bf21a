// The UI drawn into an OpenGL framebuffer under a (virtual) X display: widgets land where their
// anchors put them at 1280x720 and on a 19.5:9 phone screen, and SDL events pushed into the
// queue press, drag and redraw them.
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <string>
#include <vector>

#include "platform/input/sdl_input.h"
#include "platform/packages/package_types.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui_renderer.h"
#include "support/engine_test.h"

namespace te {
namespace {

constexpr const char* kScene = R"({"objects": [
    {"id": "hud", "name": "Hud", "components": [{"type": "Canvas"}]},
    {"id": "title", "name": "Title", "parent": "hud", "components": [{"type": "Text",
        "text": "把你的飞机抬起来", "color": [1, 0, 0], "font_size": 48,
        "rect": {"anchor": [0.5, 0.85], "size": [800, 80]}}]},
    {"id": "dial", "name": "Dial", "parent": "hud", "components": [{"type": "Image",
        "color": [0, 1, 0], "fill": 0.5, "fill_method": "radial",
        "rect": {"anchor": [0.25, 0.5], "size": [200, 200]}}]},
    {"id": "thr", "name": "Throttle", "parent": "hud", "components": [{"type": "Slider",
        "direction": "bottom_to_top", "value": 0.5,
        "background_color": [0.1, 0.1, 0.1, 1], "fill_color": [0, 0, 1, 1],
        "rect": {"anchor": [0.75, 0.5], "size": [60, 300]}}]},
    {"id": "stick", "name": "Stick", "parent": "hud", "components": [{"type": "VirtualJoystick",
        "keyboard": false, "rect": {"anchor": [0.5, 0.5], "size": [160, 160]}}]},
    {"id": "retry", "name": "Retry", "parent": "hud", "components": [{"type": "Button",
        "interactable": false, "label": "重试",
        "on_click": [{"target": "thr", "op": "set_value", "arg": 0.25}],
        "rect": {"anchor": [0.5, 0.15], "size": [240, 90]}}]}
]})";

struct Rgb {
    int r, g, b;
};

class UiDrawTest : public test::EngineTest {
  protected:
    // One window and GL context for the whole suite: SDL's video layer is opened once.
    static void SetUpTestSuite() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            skip_ = std::string("no X display to draw on: ") + SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow("ui", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) {
            skip_ = std::string("no GL window on this display: ") + SDL_GetError();
            return;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            skip_ = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
            return;
        }
        glewExperimental = GL_TRUE;
        if (const GLenum e = glewInit(); e != GLEW_OK)
            skip_ = "GLEW could not load OpenGL: " +
                    std::string(reinterpret_cast<const char*>(glewGetErrorString(e)));
    }
    static void TearDownTestSuite() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        SDL_GL_MakeCurrent(window_, context_);
        engine_ = std::make_unique<Engine>(EngineConfig{
            .content_dir = TE_TEST_CONTENT_DIR,
            .headless = false,
            .types = {register_core_types, register_physics_types, register_package_types}});
        engine_->load_scene_text("Ui", kScene, "ui.json");
        ASSERT_TRUE(ui().open()) << "the UI font is missing";
    }
    void TearDown() override {
        engine_.reset();
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (rbo_) glDeleteRenderbuffers(1, &rbo_);
    }
    UiRenderer& ui() { return engine_->system<UiRenderer>(); }
    // One frame drawn into a fresh w x h target, read back (rows top to bottom).
    void draw(int w, int h) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (rbo_) glDeleteRenderbuffers(1, &rbo_);
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &rbo_);
        glBindRenderbuffer(GL_RENDERBUFFER, rbo_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbo_);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        redraw(w, h);
    }
    void redraw(int w, int h) {
        w_ = w;
        h_ = h;
        ui().set_viewport(w, h);
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        engine_->step(1.0f / 60.0f);
        std::vector<unsigned char> up(static_cast<size_t>(w) * h * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, up.data());
        pixels_.resize(up.size());
        for (int y = 0; y < h; ++y)
            std::copy_n(&up[static_cast<size_t>(h - 1 - y) * w * 3], w * 3,
                        &pixels_[static_cast<size_t>(y) * w * 3]);
    }
    void save(const std::string& name) {
        const std::string path = std::string(TE_TEST_OUTPUT_DIR) + "/" + name;
        stbi_write_png(path.c_str(), w_, h_, 3, pixels_.data(), w_ * 3);
    }
    // The colour at a point of the reference screen.
    Rgb at(Vec2 ref) {
        const Vec2 p = ui().screen().to_window(ref);
        const int x = std::clamp(static_cast<int>(p.x), 0, w_ - 1);
        const int y = std::clamp(static_cast<int>(p.y), 0, h_ - 1);
        const unsigned char* c = &pixels_[(static_cast<size_t>(y) * w_ + x) * 3];
        return {c[0], c[1], c[2]};
    }
    Vec2 centre(const char* name) {
        return layout(*engine_->scene().find(name)->get_component<Widget>(), ui().screen())
            .center();
    }
    // Red pixels inside a widget's box and in the rest of the frame.
    std::pair<int, int> red_inside_and_out(const char* name) {
        const UiBox box =
            layout(*engine_->scene().find(name)->get_component<Widget>(), ui().screen());
        int in = 0, out = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const unsigned char* c = &pixels_[(static_cast<size_t>(y) * w_ + x) * 3];
                if (c[0] > 150 && c[1] < 80 && c[2] < 80) {
                    const Vec2 ref =
                        ui().screen().to_reference({static_cast<float>(x), static_cast<float>(y)});
                    (box.contains(ref) ? in : out)++;
                }
            }
        return {in, out};
    }

    static inline SDL_Window* window_ = nullptr;
    static inline SDL_GLContext context_ = nullptr;
    static inline std::string skip_;
    GLuint fbo_ = 0, rbo_ = 0;
    int w_ = 0, h_ = 0;
    std::vector<unsigned char> pixels_;
    std::unique_ptr<Engine> engine_;
};

bool near(Rgb c, Rgb want, int tolerance = 14) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

TEST_F(UiDrawTest, WidgetsLandWhereTheirAnchorsPutThem) {
    for (auto [w, h] : {std::pair{1280, 720}, {2340, 1080}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        draw(w, h);
        save("ui_draw_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        // Half a radial fill: clockwise from the top, the right half is green.
        const Vec2 dial = centre("Dial");
        EXPECT_TRUE(near(at(dial + Vec2(60, 0)), {0, 255, 0}));
        EXPECT_TRUE(near(at(dial + Vec2(60, -60)), {0, 255, 0}));
        EXPECT_TRUE(near(at(dial + Vec2(-60, 0)), {0, 0, 0}));
        EXPECT_TRUE(near(at(dial + Vec2(-60, -60)), {0, 0, 0}));
        // The slider at half: filled below the knob, its background above.
        const Vec2 thr = centre("Throttle");
        EXPECT_TRUE(near(at(thr + Vec2(0, -90)), {0, 0, 255}));
        EXPECT_TRUE(near(at(thr + Vec2(0, 90)), {26, 26, 26}));
        // The disabled button in its grey, see-through look (over black).
        EXPECT_TRUE(near(at(centre("Retry") + Vec2(-100, 0)), {69, 69, 73}));
        // The Chinese title is drawn, in red, inside its box only.
        auto [in, out] = red_inside_and_out("Title");
        EXPECT_GT(in, 400 * (w / 1280));
        EXPECT_EQ(out, 0);
        // The on-screen stick: its knob at rest in the middle, the ring's inside clear.
        EXPECT_TRUE(near(at(centre("Stick")), {200, 200, 200}, 30));
        EXPECT_TRUE(near(at(centre("Stick") + Vec2(0, 55)), {0, 0, 0}));
        // Nothing drawn where nothing stands.
        EXPECT_TRUE(near(at({20, 20}), {0, 0, 0}));
    }
    for (char32_t c : std::u32string(U"把你的飞机抬起来重试"))
        EXPECT_TRUE(ui().glyphs().count(c));
}

TEST_F(UiDrawTest, PushedSdlEventsDragTheSliderAndPressTheButton) {
    SdlInput& input = engine_->system<SdlInput>();
    ASSERT_TRUE(input.open());
    draw(2340, 1080);
    auto push_finger = [&](Uint32 type, Vec2 ref) {
        const Vec2 p = ui().screen().to_window(ref);
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 0;
        e.tfinger.x = p.x / static_cast<float>(w_);
        e.tfinger.y = p.y / static_cast<float>(h_);
        SDL_PushEvent(&e);
    };
    const Vec2 thr = centre("Throttle");
    push_finger(SDL_FINGERDOWN, thr + Vec2(0, -140));
    push_finger(SDL_FINGERMOTION, thr + Vec2(0, 135));  // 95% up
    input.pump();
    auto* slider = engine_->scene().find("Throttle")->get_component<Slider>();
    EXPECT_NEAR(slider->value(), 0.95f, 0.01);
    push_finger(SDL_FINGERUP, thr + Vec2(0, 135));
    input.pump();
    redraw(2340, 1080);
    EXPECT_TRUE(near(at(thr + Vec2(0, 90)), {0, 0, 255}));  // filled up to there now

    // The button, once enabled, takes a click from pushed mouse events.
    auto* retry = engine_->scene().find("Retry")->get_component<Button>();
    retry->interactable = true;
    const Vec2 p = ui().screen().to_window(centre("Retry"));
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(p.x);
        e.button.y = static_cast<int>(p.y);
        SDL_PushEvent(&e);
    }
    input.pump();
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4);  // its binding ran
    redraw(2340, 1080);
    save("ui_draw_after_events.png");
    EXPECT_TRUE(near(at(centre("Retry") + Vec2(-100, 0)), {56, 107, 199}));  // normal look
}

// A white backdrop, a dialog over it, and a red note drawn after the dialog. The dialog stands
// off the middle so that a rectangle landing upside down shows.
std::string dialog_scene(const std::string& dialog_rect, float alpha) {
    return R"({"objects": [
    {"id": "hud", "name": "Hud", "components": [{"type": "Canvas"}]},
    {"id": "back", "name": "Back", "parent": "hud", "components": [{"type": "Image",
        "color": [1, 1, 1, 1], "rect": {"anchor": [0.5, 0.5], "size": [1280, 720]}}]},
    {"id": "dialog", "name": "Dialog", "parent": "hud", "components": [{"type": "Image",
        "color": [0.2, 0.4, 0.6, )" +
           std::to_string(alpha) + R"(], "modal": true, "rect": )" + dialog_rect + R"(}]},
    {"id": "note", "name": "Note", "parent": "hud", "components": [{"type": "Image",
        "color": [1, 0, 0, 1], "rect": {"anchor": [0.05, 0.05], "size": [40, 40]}}]}
]})";
}

TEST_F(UiDrawTest, ADialogDimsWhatWasDrawnBeforeItAndCoversWhatIsUnder) {
    struct Case {
        const char* name;
        const char* rect;
        float alpha;
    };
    // Opaque dialogs are filled by clearing their pixels; see-through ones are blended.
    const Case cases[] = {
        {"opaque", R"({"anchor": [0.3, 0.7], "offset": [0.4, -0.3], "size": [400.6, 201]})", 1},
        {"opaque, partly off the window", R"({"anchor": [0, 1], "size": [500, 300]})", 1},
        {"see-through", R"({"anchor": [0.3, 0.7], "size": [400, 200]})", 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_->load_scene_text("Dialog", dialog_scene(c.rect, c.alpha), "dialog.json");
        draw(1280, 720);
        // The clear colour is as redraw() set it before the UI: black.
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ(Vec4(clear[0], clear[1], clear[2], clear[3]), Vec4(0, 0, 0, 1));
        save(std::string("ui_dialog_") + (c.alpha < 1 ? "clear" : "solid") + ".png");
        auto px = [&](int x, int y) {
            const unsigned char* p = &pixels_[(static_cast<size_t>(y) * w_ + x) * 3];
            return Rgb{p[0], p[1], p[2]};
        };
        const UiBox box =
            layout(*engine_->scene().find("Dialog")->get_component<Widget>(), ui().screen());
        const Vec2 a = ui().screen().window_min(box), b = a + ui().screen().window_size(box);
        const int x0 = std::max(0, static_cast<int>(std::lround(a.x))),
                  y0 = std::max(0, static_cast<int>(std::lround(a.y))),
                  x1 = std::min(w_, static_cast<int>(std::lround(b.x))),
                  y1 = std::min(h_, static_cast<int>(std::lround(b.y)));
        ASSERT_LT(x0 + 4, x1);
        ASSERT_LT(y0 + 4, y1);
        // The dialog's own colour (over the dimmed backdrop when see-through).
        const Rgb inside = c.alpha < 1 ? Rgb{62, 103, 143} : Rgb{51, 102, 153};
        const Rgb dimmed{105, 105, 105};  // white under the dim
        const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        for (auto [x, y] : {std::pair{x0, my}, {x1 - 1, my}, {mx, y0}, {mx, y1 - 1}, {mx, my}})
            EXPECT_TRUE(near(px(x, y), inside, 2)) << "inside at " << x << "," << y;
        // Every pixel next to the dialog's edges is dimmed once, none left out.
        if (x0 > 0) {
            EXPECT_TRUE(near(px(x0 - 1, my), dimmed, 2)) << "left of it";
        }
        if (x1 < w_) {
            EXPECT_TRUE(near(px(x1, my), dimmed, 2)) << "right of it";
        }
        if (y0 > 0) {
            EXPECT_TRUE(near(px(mx, y0 - 1), dimmed, 2)) << "above it";
        }
        if (y1 < h_) {
            EXPECT_TRUE(near(px(mx, y1), dimmed, 2)) << "below it";
        }
        // The corners of the window, as far from the dialog as can be.
        for (auto [x, y] : {std::pair{w_ - 1, h_ - 1}, {w_ - 1, 0}, {0, h_ - 1}})
            if (x < x0 || x >= x1 || y < y0 || y >= y1) {
                EXPECT_TRUE(near(px(x, y), dimmed, 2));
            }
        // What comes after the dialog is not dimmed.
        EXPECT_TRUE(near(at(centre("Note")), {255, 0, 0}, 2));
    }
}

TEST_F(UiDrawTest, ManyOpaqueRectanglesInOneFrameAllDraw) {
    // More solid rectangles than the frame keeps for clearing: the rest are drawn as quads.
    std::string scene =
        R"({"objects": [{"id": "hud", "name": "Hud", "components": [{"type": "Canvas"}]})";
    for (int i = 0; i < 40; ++i) {
        const int column = i % 10, row = i / 10;  // ten to a row
        scene += R"(, {"id": "r)" + std::to_string(i) + R"(", "name": "R)" + std::to_string(i) +
                 R"(", "parent": "hud", "components": [{"type": "Image", "color": [0, 1, 0, 1],
                 "rect": {"anchor": [)" +
                 std::to_string(0.05 + 0.1 * column) + ", " + std::to_string(0.2 + 0.2 * row) +
                 R"(], "size": [20, 20]}}]})";
    }
    scene += "]}";
    engine_->load_scene_text("Many", scene, "many.json");
    draw(1280, 720);
    for (int i = 0; i < 40; ++i) {
        // Built piece by piece: GCC 12 at -O3 misreads `"R" + std::string` (-Wrestrict).
        std::string name = "R";
        name.append(std::to_string(i));
        EXPECT_TRUE(near(at(centre(name.c_str())), {0, 255, 0}, 2)) << i;
    }
    EXPECT_TRUE(near(at({640, 10}), {0, 0, 0}));
}

}  // namespace
}  // namespace te
