/*
 * Finds a scene's main camera and describes cameras, materials and mesh renderers to the registry
 * by field name. The search leaves its result in a memo held by the scene, so repeated calls walk
 * the camera list again only after the structure or tag version moves, or once the remembered
 * camera stops being active and enabled.
 */
#include "platform/core/camera.h"

#include <optional>

#include <fmt/format.h>

#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace te {

Camera* Camera::main(const Scene& scene) {
    // The scene is const, yet its memo is writable through this reference, so the search below can
    // store what it finds.
    Scene::CameraMemo& memo = scene.camera_memo();
    // A destruction counts once its hooks have run; meanwhile the camera reads as gone.
    if (memo.structure == scene.structure_version() && memo.tags == scene.tag_version() &&
        (!memo.camera || memo.camera->is_active_and_enabled()))
        return memo.camera;
    // The scene's list of cameras is in load order of their objects, as a walk over every
    // object would meet them, without the walk.
    Camera* found = nullptr;
    for (Camera* c : scene.components<Camera>(Listed::live))
        if (c->object().tag() == "MainCamera") {
            found = c;
            break;
        }
    // A search that found nothing is stored as well, so a scene without a main camera is not
    // walked again until one of the versions moves.
    memo = {scene.structure_version(), scene.tag_version(), found};
    return found;
}

// The match is exact, so "Box" counts as a model file.
bool is_builtin_mesh(std::string_view name) {
    static const char* const names[] = {"box",   "sphere", "capsule", "cylinder",
                                        "plane", "cone",   "wedge",   "wheel"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

void Material::register_type(Registry& r) {
    r.record<Material>("Material")
        .field("name", &Material::name)
        .field("color", &Material::color)
        .field("texture", &Material::texture)
        .field("texture_size", &Material::texture_size)
        .field("emission", &Material::emission);
}

void Camera::register_type(Registry& r) {
    r.component<Camera>("Camera")
        .field("field_of_view", &Camera::field_of_view)
        .field("near_clip", &Camera::near_clip)
        .field("far_clip", &Camera::far_clip)
        .field("depth", &Camera::depth)
        .field("background", &Camera::background)
        .check([](const Camera& c) -> std::optional<FieldFault> {
            // The tests are written as negated successes, so a NaN, which fails such comparisons,
            // is refused too.
            if (!(c.field_of_view > 0 && c.field_of_view < 180))
                return FieldFault{"field_of_view", "must lie between 0 and 180 degrees"};
            if (!(c.near_clip > 0)) return FieldFault{"near_clip", "must be above 0"};
            // Equal planes are refused: near 0.3 with far 0.3 gives "must lie beyond the near clip
            // (0.3)".
            if (!(c.far_clip > c.near_clip))
                return FieldFault{"far_clip",
                                  fmt::format("must lie beyond the near clip ({:g})", c.near_clip)};
            return std::nullopt;
        });
}

void MeshRenderer::register_type(Registry& r) {
    r.component<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::material)
        .field("cast_shadows", &MeshRenderer::cast_shadows);
}

}  // namespace te
