#pragma once
// What the X server itself shows of the GL window: the pixels a person sees, not the GL's back
// buffer (Window::read_pixels), so a frame drawn right but never put on the screen shows.

#include "platform/window/window.h"

namespace te::test {

// Maps the window if it is hidden. Empty when the display is not X11 or the window cannot be read
// (not viewable, partly off the screen).
Image8 screen_pixels();

}  // namespace te::test
