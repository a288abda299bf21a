#pragma once
// Light and look of a scene for the windowed renderer. Headless keeps them as plain state.
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace te {

// "directional": the sun, shining along its object's forward axis; the first enabled one casts
// the shadows. "point": light from the object's position that fades out at `range`.
class Light : public Component {
  public:
    static void register_type(Registry& registry);
    std::string type = "directional";
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1.0f;
    float range = 10.0f;
    bool shadows = true;
};

// Sky, ambient light and fog of the scene; the first enabled one counts. Without one the
// renderer derives them from the camera's background colour.
class Environment : public Component {
  public:
    static void register_type(Registry& registry);
    Color sky_top{0.22f, 0.42f, 0.78f, 1};
    Color sky_horizon{0.72f, 0.82f, 0.93f, 1};
    Color ambient_sky{0.42f, 0.47f, 0.55f, 1};
    Color ambient_ground{0.22f, 0.2f, 0.17f, 1};
    bool fog = true;
    Color fog_color{0.72f, 0.82f, 0.93f, 1};
    float fog_start = 150.0f;
    float fog_end = 900.0f;
    float shadow_distance = 90.0f;  // metres from the camera that get sun shadows
};

}  // namespace te
