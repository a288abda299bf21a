#pragma once
// Models and textures named by a scene, read once and kept by path.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/mesh_data.h"

namespace te {

class SceneObject;

class AssetCache {
  public:
    explicit AssetCache(std::string content_dir) : content_dir_(std::move(content_dir)) {}

    // A built-in mesh by name or a model file under the content folder; nullptr and a reason.
    std::shared_ptr<const MeshData> mesh(const std::string& name, std::string& error);
    std::shared_ptr<const ImageRGBA> image(const std::string& path, std::string& error);

    // Reads every model and texture the scene's mesh renderers name, active or not (templates
    // too). Throws SceneError naming the file, the object and the field of the first one
    // that is missing or unreadable.
    void load_scene_assets(const std::vector<std::shared_ptr<SceneObject>>& objects);

    std::string resolve(const std::string& path) const;
    void clear();

  private:
    std::string content_dir_;
    std::map<std::string, std::shared_ptr<const MeshData>> meshes_;
    std::map<std::string, std::shared_ptr<const ImageRGBA>> images_;
};

}  // namespace te
