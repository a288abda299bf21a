#pragma once
// The part of the window the UI fills with opaque pixels this frame (a dialog of one solid
// colour): what lies under it is never seen, so the 3D view need not be drawn there. The UI's
// drawing answers; the renderer asks before it draws.
#include <functional>

namespace te {

struct UiCover {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // whole pixels from the top left, x1 and y1 past it
    int width = 0, height = 0;           // of the window it was worked out for
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
};

// Kept per engine (Engine::state); unset while nothing draws the UI.
struct UiCoverSource {
    std::function<UiCover()> find;
};

}  // namespace te
