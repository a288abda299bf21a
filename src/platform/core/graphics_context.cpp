#include "platform/core/graphics_context.h"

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

}  // namespace te
