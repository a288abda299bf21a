#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context through GLEW. Only the engine's
// windowed backends include this; game code never does.
//
// Seams for the other windowed backends (UI drawing, sound, input devices):
//   - add_event_listener: every SDL event the pump takes, in arrival order, before the
//     window's own handling (quit, F11, F12, resize). Events pushed with SDL_PushEvent (tests)
//     pass the same way.
//   - the renderer's overlay passes (platform/render/renderer.h) draw after the 3D view and
//     before the screen fader.
//   - add_frame_listener: the timing of each finished frame (see FrameTiming).
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace te {

// No display, no GL 3.3 core context, or a failing SDL call while opening.
class WindowError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct WindowConfig {
    std::string title = "Tycoon Express";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool gl_debug = false;  // a debug context whose errors are logged and counted
    bool hidden = false;    // tests: no window shown on a desktop
};

// Milliseconds spent in one frame, for the frame-time statistics.
struct FrameTiming {
    std::int64_t frame = 0;
    double update_ms = 0;   // engine frame (game code, physics, routines) without drawing
    double render_ms = 0;   // the renderer's passes, as submitted
    double present_ms = 0;  // buffer swap (with a software renderer most drawing lands here;
                            // where the swap waits for the next frame, only the flush)
    double total_ms = 0;    // from the start of one frame to the start of the next
};

// An RGB image, rows top to bottom.
struct Image8 {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

class Window {
  public:
    // Throws WindowError with a one-line reason.
    explicit Window(const WindowConfig& config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of the drawable area in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    bool fullscreen() const { return fullscreen_; }
    void set_fullscreen(bool on);
    void set_size(int width, int height);
    void set_vsync(bool on);

    // Takes every pending event. Returns false once the window was asked to close.
    bool pump_events();
    bool close_requested() const { return close_requested_; }
    // The game asked the player and stays open after all.
    void cancel_close() { close_requested_ = false; }
    // F12 since the last call.
    bool take_screenshot_request();

    // Reads the frame drawn so far (before present).
    Image8 read_pixels() const;
    void present();
    // Starts the GL on what is drawn so far, without waiting for it.
    void flush();
    // Mesa's software rasterizer draws this window.
    bool software_gl() const { return software_gl_; }

    // Errors the GL debug output reported (debug context only).
    int gl_error_count() const { return gl_errors_; }

    using EventListener = std::function<void(const SDL_Event&)>;
    int add_event_listener(EventListener listener);
    void remove_event_listener(int id);
    using FrameListener = std::function<void(const FrameTiming&)>;
    int add_frame_listener(FrameListener listener);
    void remove_frame_listener(int id);
    void report_frame(const FrameTiming& timing);

  private:
    static void gl_debug_message(unsigned source, unsigned type, unsigned id, unsigned severity,
                                 int length, const char* message, const void* user);
    void update_size();
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool software_gl_ = false;
    int width_ = 0;
    int height_ = 0;
    bool fullscreen_ = false;
    // The window's size before full screen, put back on leaving it: without a window manager
    // SDL keeps reporting the full-screen size, and the picture would be drawn at it, cropped.
    int windowed_width_ = 0;
    int windowed_height_ = 0;
    bool close_requested_ = false;
    bool context_lost_ = false;  // the page's GL context, taken away by the browser
    bool screenshot_requested_ = false;
    int gl_errors_ = 0;
    int next_listener_ = 1;
    std::vector<std::pair<int, EventListener>> event_listeners_;
    std::vector<std::pair<int, FrameListener>> frame_listeners_;
};

// Writes an image as PNG; false and a reason on failure.
bool write_png(const std::string& path, const Image8& image, std::string& error);

}  // namespace te
