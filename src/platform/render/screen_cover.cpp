#include "platform/render/screen_cover.h"

#include "platform/packages/fader.h"

namespace te {

float screen_cover_opacity(Engine& engine, Color& colour) {
    // find_system: no fader made just to be drawn; a scene that never fades has none.
    const ScreenFader* fader = engine.find_system<ScreenFader>();
    if (!fader) return 0.0f;
    colour = fader->color;
    return fader->opacity();
}

}  // namespace te
