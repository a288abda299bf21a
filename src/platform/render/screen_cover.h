#pragma once
// How much of the screen the fader covers now, in [0, 1], and in which colour.
#include "platform/core/math.h"

namespace te {

class Engine;

float screen_cover_opacity(Engine& engine, Color& colour);

}  // namespace te
