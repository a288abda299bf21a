#pragma once
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace te {

class Camera : public Component {
  public:
    static void register_type(Registry& registry);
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
// Alpha below 1 in `color` draws it see-through; `texture` is a PNG path under the content
// folder, multiplied by the colour; `emission` is light of its own, unaffected by the sun.
struct Material {
    static void register_type(Registry& registry);
    Material() = default;
    Material(std::string name_, Color color_ = {}) : name(std::move(name_)), color(color_) {}
    std::string name;
    Color color{1, 1, 1, 1};
    std::string texture;
    // Above 0: the texture is laid in world space, a repeat every this many metres, along the
    // face's main axis (for scaled built-in shapes, which have no UVs of their own to speak of).
    float texture_size = 0;
    Color emission{0, 0, 0, 1};
    friend bool operator==(const Material&, const Material&) = default;
};

// Draws a built-in mesh ("box", "sphere", "capsule", "cylinder", "plane", "cone", "wedge",
// "wheel") or a model file (glTF 2.0 or OBJ, a path under the content folder) in the windowed
// game.
// True for the names of the built-in meshes above; anything else names a model file.
bool is_builtin_mesh(std::string_view name);

class MeshRenderer : public Component {
  public:
    static void register_type(Registry& registry);
    std::string mesh = "box";
    bool cast_shadows = true;
    Material material;
    void set_shared_material(const Material& m) { material = m; }
    const Material& shared_material() const { return material; }
};

}  // namespace te
