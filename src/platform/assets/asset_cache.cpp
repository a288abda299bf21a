/*
 * Reads each model or image on first request and then hands out the same shared, constant data, so
 * many renderers can use one copy. Entries are keyed by the name as given, not the resolved path,
 * and a failed read is not stored, so the next request tries again. load_scene_assets fills both
 * maps ahead of drawing through the same two lookups.
 */
#include "platform/assets/asset_cache.h"

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace te {

std::string AssetCache::resolve(const std::string& path) const {
    // With the content folder "data", "a/b.gltf" becomes "data/a/b.gltf", while "/a/b.gltf" stays
    // as it is.
    if (path.empty() || path.front() == '/' || content_dir_.empty()) return path;
    return content_dir_ + "/" + path;
}

void AssetCache::clear() {
    // Drops only the cache's own share; data already handed out lives as long as its holders.
    meshes_.clear();
    images_.clear();
}

std::shared_ptr<const MeshData> AssetCache::mesh(const std::string& name, std::string& error) {
    if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
    // Built-in names come first, so a file of the same name is not reached.
    std::optional<MeshData> data = builtin_mesh(name);
    if (!data) data = load_model(resolve(name), error);
    if (!data) return nullptr;
    auto shared = std::make_shared<const MeshData>(std::move(*data));
    meshes_.emplace(name, shared);
    return shared;
}

std::shared_ptr<const ImageRGBA> AssetCache::image(const std::string& path, std::string& error) {
    if (auto it = images_.find(path); it != images_.end()) return it->second;
    auto data = load_image(resolve(path), error);
    if (!data) return nullptr;
    auto shared = std::make_shared<const ImageRGBA>(std::move(*data));
    images_.emplace(path, shared);
    return shared;
}

void AssetCache::load_scene_assets(const std::vector<std::shared_ptr<SceneObject>>& objects) {
    for (const auto& object : objects) {
        if (object->is_destroyed()) continue;
        for (auto* r : object->get_components<MeshRenderer>()) {
            std::string error;
            if (!mesh(r->mesh, error))
                throw SceneError(resolve(r->mesh) + ": cannot read the model of object '" +
                                 object->name() + "' (MeshRenderer.mesh): " + error);
            const std::string& texture = r->material.texture;
            // An empty texture name means an untextured material and is not an error.
            if (!texture.empty() && !image(texture, error))
                throw SceneError(resolve(texture) + ": cannot read the texture of object '" +
                                 object->name() + "' (MeshRenderer.material.texture): " + error);
        }
    }
}

}  // namespace te
