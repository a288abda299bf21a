/*
 * Keeps one process-wide flag for whether GL calls can be made, and recognizes software renderers
 * by substrings of their name.
 */
#include "platform/core/graphics_context.h"

#include <string_view>

namespace te {
namespace {
bool g_alive = false;  // the engine's one thread
}  // namespace

bool graphics_context_alive() {
    return g_alive;
}

void set_graphics_context_alive(bool alive) {
    g_alive = alive;
}

bool software_renderer(const char* gl_renderer) {
    // A null name counts as not software.
    if (!gl_renderer) return false;
    const std::string_view name = gl_renderer;
    for (std::string_view soft : {"llvmpipe", "softpipe", "swrast"})
        if (name.find(soft) != std::string_view::npos) return true;
    return false;
}

}  // namespace te
