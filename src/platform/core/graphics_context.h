#pragma once
// Whether the window's GL context is there to take calls. Owners of GL objects (the renderer,
// its passes, the UI) skip their deletes when it is not: the objects went with the context,
// and a browser has no GL left to call once the page's context is lost or the window is gone.

namespace te {

bool graphics_context_alive();
// The window's, when it has made its context current and just before it deletes it or
// learns that it is lost.
void set_graphics_context_alive(bool alive);

}  // namespace te
