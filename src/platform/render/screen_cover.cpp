#include "platform/render/screen_cover.h"

namespace te {

float screen_cover_opacity(Engine& /*engine*/, Color& colour) {
    colour = {0, 0, 0, 1};
    return 0.0f;
}

}  // namespace te
