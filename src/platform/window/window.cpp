#include "platform/window/window.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "platform/core/graphics_context.h"
#include "platform/core/log.h"

namespace te {

namespace {
std::string sdl_error() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown SDL error";
}

// Without a display SDL may still come up on a driver that draws nowhere (offscreen, the
// console), and the first failure is then GL's loader; say what is missing instead. A driver
// asked for by name is taken at its word.
bool no_display() {
#ifdef __EMSCRIPTEN__
    return false;  // the page's canvas is the display
#endif
    auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    return unset("SDL_VIDEODRIVER") && unset("DISPLAY") && unset("WAYLAND_DISPLAY");
}
}  // namespace

Window::Window(const WindowConfig& config) {
    if (no_display())
        throw WindowError(
            "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY "
            "is set)");
    // A click that gives the window the focus is a click on the game as well. SDL on X11
    // otherwise drops a press it handles within 10 ms of the focus coming in, and it handles
    // both only at the next event pump: a player clicking a button of a window that is not
    // focused (or that a window manager focuses on the press) would need two clicks. A hint
    // set in the environment still wins.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw WindowError("no display to open a window on (" + sdl_error() + ")");
#ifdef __EMSCRIPTEN__
    // WebGL2, which SDL asks for as OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    // The canvas with alpha: the multisampled views are resolved into it by a copy, which
    // WebGL allows only between equal formats (RGBA8). present() keeps it opaque.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The 3D view has a float depth buffer of its own (renderer.cpp); the window's is for UI.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    if (config.gl_debug) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, config.width), std::max(1, config.height), flags);
    if (!window_) {
        const std::string e = sdl_error();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw WindowError("cannot open a window (" + e + ")");
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        const std::string e = sdl_error();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw WindowError("no OpenGL 3.3 core context (" + e + ")");
    }
    SDL_GL_MakeCurrent(window_, context_);
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    // GLEW asks for the extension string the old way, which a core context rejects.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (glew != GLEW_OK) {
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw WindowError(std::string("cannot load OpenGL (") +
                          reinterpret_cast<const char*>(glewGetErrorString(glew)) + ")");
    }
#ifndef __EMSCRIPTEN__  // WebGL reports its errors in the browser's console
    if (config.gl_debug && (GLEW_KHR_debug || GLEW_ARB_debug_output)) {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(reinterpret_cast<GLDEBUGPROC>(&Window::gl_debug_message), this);
    }
#endif
    set_graphics_context_alive(true);
#ifdef __EMSCRIPTEN__
    // The browser may take the page's context away (a GPU reset, too many pages): the game
    // then stops at the next frame with no GL call on the lost context, and the page says so.
    emscripten_set_webglcontextlost_callback("#canvas", this, true,
                                             [](int, const void*, void* user) -> EM_BOOL {
                                                 auto* self = static_cast<Window*>(user);
                                                 set_graphics_context_alive(false);
                                                 self->context_lost_ = true;
                                                 return EM_TRUE;
                                             });
#endif
    set_vsync(config.vsync);
    if (config.fullscreen) set_fullscreen(true);
    update_size();
    log_info(std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
             " on " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    software_gl_ = software_renderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

Window::~Window() {
    set_graphics_context_alive(false);
#ifdef __EMSCRIPTEN__
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, true, nullptr);
#endif
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::gl_debug_message(unsigned /*source*/, unsigned type, unsigned /*id*/,
                              unsigned severity, int length, const char* message,
                              const void* user) {
    auto* self = static_cast<Window*>(const_cast<void*>(user));
    const std::string text(message, length < 0 ? std::char_traits<char>::length(message)
                                               : static_cast<size_t>(length));
#ifdef __EMSCRIPTEN__
    (void)type;
    (void)severity;
    (void)self;
#else
    if (type == GL_DEBUG_TYPE_ERROR) {
        ++self->gl_errors_;
        log_error("GL error: " + text);
    } else if (severity == GL_DEBUG_SEVERITY_HIGH || severity == GL_DEBUG_SEVERITY_MEDIUM) {
        log_warning("GL: " + text);
    }
#endif
}

void Window::update_size() {
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    width_ = std::max(1, width_);
    height_ = std::max(1, height_);
}

void Window::set_fullscreen(bool on) {
    if (on && !fullscreen_) SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log_warning("cannot switch full screen: " + sdl_error());
        return;
    }
    const bool leaving = fullscreen_ && !on;
    fullscreen_ = on;
    if (leaving && windowed_width_ > 0 && windowed_height_ > 0)
        SDL_SetWindowSize(window_, windowed_width_, windowed_height_);
    update_size();
}

void Window::set_size(int width, int height) {
    SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height));
    update_size();
}

void Window::set_vsync(bool on) {
    // Adaptive sync first, plain sync where it is missing; a software renderer may have neither.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

bool Window::pump_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // By index: a listener may add another.
        for (size_t i = 0; i < event_listeners_.size(); ++i) {
            auto listener = event_listeners_[i].second;
            listener(e);
        }
        switch (e.type) {
            case SDL_QUIT:
                close_requested_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED)
                    update_size();
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F11) set_fullscreen(!fullscreen_);
                if (e.key.keysym.sym == SDLK_F12) screenshot_requested_ = true;
                break;
            default:
                break;
        }
    }
    if (context_lost_) {
        if (!close_requested_)
            log_error("The graphics context was lost: the game stops (reload the page to go on)");
        close_requested_ = true;
        return false;
    }
    update_size();
    return !close_requested_;
}

bool Window::take_screenshot_request() {
    const bool r = screenshot_requested_;
    screenshot_requested_ = false;
    return r;
}

Image8 Window::read_pixels() const {
    Image8 img;
    img.width = width_;
    img.height = height_;
    const size_t pixels = static_cast<size_t>(width_) * height_;
    img.rgb.resize(pixels * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // RGBA is the one read format every GL (and WebGL2) must serve; alpha is dropped after.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, img.rgb.data());
    for (size_t i = 0; i < pixels; ++i)
        for (size_t c = 0; c < 3; ++c)
            img.rgb[i * 3 + c] = img.rgb[i * 4 + c];
    img.rgb.resize(pixels * 3);
    // GL rows run bottom to top.
    const size_t row = static_cast<size_t>(width_) * 3;
    for (int y = 0; y < height_ / 2; ++y)
        std::swap_ranges(img.rgb.begin() + y * row, img.rgb.begin() + (y + 1) * row,
                         img.rgb.begin() + (height_ - 1 - y) * row);
    return img;
}

void Window::present() {
#ifdef __EMSCRIPTEN__
    // The page would show through wherever the frame left alpha below 1.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
#endif
    SDL_GL_SwapWindow(window_);
}

void Window::flush() {
    glFlush();
}

int Window::add_event_listener(EventListener listener) {
    event_listeners_.emplace_back(next_listener_, std::move(listener));
    return next_listener_++;
}

void Window::remove_event_listener(int id) {
    std::erase_if(event_listeners_, [id](const auto& l) { return l.first == id; });
}

int Window::add_frame_listener(FrameListener listener) {
    frame_listeners_.emplace_back(next_listener_, std::move(listener));
    return next_listener_++;
}

void Window::remove_frame_listener(int id) {
    std::erase_if(frame_listeners_, [id](const auto& l) { return l.first == id; });
}

void Window::report_frame(const FrameTiming& timing) {
    for (size_t i = 0; i < frame_listeners_.size(); ++i) {
        auto listener = frame_listeners_[i].second;
        listener(timing);
    }
}

bool write_png(const std::string& path, const Image8& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) {
        error = "empty image";
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 3, image.rgb.data(),
                        image.width * 3)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace te
