#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace te {

class Camera : public Component {
  public:
    float field_of_view = 60.0f;  // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000.0f;
    int depth = 0;
    Color background{0.45f, 0.62f, 0.85f, 1};

    // The scene's main camera: the first enabled camera on an active object tagged
    // "MainCamera"; nullptr when there is none.
    static Camera* main(const Scene& scene);
};

// A named surface look; renderers share them by value.
struct Material {
    std::string name;
    Color color{1, 1, 1, 1};
    friend bool operator==(const Material&, const Material&) = default;
};

// Draws a primitive ("box", "sphere", "capsule", "cylinder", "plane") in the windowed game.
class MeshRenderer : public Component {
  public:
    std::string mesh = "box";
    Material material;
    void set_shared_material(const Material& m) { material = m; }
    const Material& shared_material() const { return material; }
};

}  // namespace te
