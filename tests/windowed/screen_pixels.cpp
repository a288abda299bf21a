#include "screen_pixels.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
// Xlib after SDL: its macros (None, Status, True) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace te::test {

namespace {
int read_failed = 0;
int note_error(Display* /*display*/, XErrorEvent* /*error*/) {
    ++read_failed;
    return 0;
}
}  // namespace

Image8 screen_pixels() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) SDL_ShowWindow(window);
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    XSync(display, False);  // what the GL sent the server on this connection is on the screen
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes) || attributes.map_state != IsViewable)
        return {};
    // A read the server refuses is an empty picture, not the end of the process.
    read_failed = 0;
    XErrorHandler before = XSetErrorHandler(note_error);
    XImage* image = XGetImage(display, xwindow, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(before);
    if (!image || read_failed) {
        if (image) XDestroyImage(image);
        return {};
    }
    Image8 out;
    out.width = image->width;
    out.height = image->height;
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    const auto shift = [](unsigned long mask) { return std::countr_zero(mask); };
    const int rs = shift(image->red_mask), gs = shift(image->green_mask),
              bs = shift(image->blue_mask);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            std::uint8_t* o = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
            o[0] = static_cast<std::uint8_t>((p >> rs) & 0xff);
            o[1] = static_cast<std::uint8_t>((p >> gs) & 0xff);
            o[2] = static_cast<std::uint8_t>((p >> bs) & 0xff);
        }
    XDestroyImage(image);
    return out;
}

}  // namespace te::test
