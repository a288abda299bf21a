#pragma once
// Whether the window's GL context is there to take calls. Owners of GL objects (the renderer,
// its passes, the UI) skip their deletes when it is not: the objects went with the context,
// and a browser has no GL left to call once the page's context is lost or the window is gone.

#include <functional>
#include <utility>

namespace te {

bool graphics_context_alive();
// The window's, when it has made its context current and just before it deletes it or
// learns that it is lost.
void set_graphics_context_alive(bool alive);

// Whether a GL_RENDERER name is one of Mesa's software rasterizers (llvmpipe, softpipe,
// swrast): they bin a frame's draws on the calling thread and rasterize them only when flushed.
bool software_renderer(const char* gl_renderer);

// A frame's buffer swap held back until the next frame first draws into the window (software
// GL): the raster threads then draw one frame's copy and UI while the main thread works out
// the next frame's update and 3D view. Kept per engine (Engine::state); whoever draws into
// the window first in a frame runs it.
struct DeferredPresent {
    std::function<void()> pending;
    void run() {
        if (!pending) return;
        const std::function<void()> swap = std::move(pending);
        pending = nullptr;
        swap();
    }
};

}  // namespace te
