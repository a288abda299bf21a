#pragma once
// Scene files: JSON objects with id, name, tag, layer, active, parent, position, euler, scale
// and components with their fields (see docs/scene-format.md).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace te {

// Builds the objects of a scene file, and of the prefabs it places (files named relative to
// the engine's content folder), without adding them to the scene. Throws SceneError listing
// every problem (file, object, field, through instances) so nothing half-built ever runs.
// With `labels`, each object's place for messages, as the loader's errors name it ("'car1'
// (Car1) (prefab 'prefabs/car.json'): object 'body' (Body)", with the names the objects
// ended up with), in the order of the objects.
std::vector<std::shared_ptr<SceneObject>> build_scene_objects(
    Scene& scene, const Json& doc, const std::string& file,
    std::vector<std::string>* labels = nullptr);
// Parses a scene or build file; any fault (syntax, a number too large for a double, nesting
// deeper than kMaxSceneDepth, bytes after the document) throws SceneError naming the file.
Json parse_scene_text(const std::string& text, const std::string& file);
inline constexpr int kMaxSceneDepth = 256;
// How deep prefabs may place prefabs.
inline constexpr size_t kMaxPrefabDepth = 16;
// How many objects prefab instances may bring a scene to.
inline constexpr size_t kMaxSceneObjects = 1'000'000;

// Copies a subtree through the registry; references into the subtree point at the copy.
std::vector<std::shared_ptr<SceneObject>> copy_objects(Scene& scene, const SceneObject& root);

// Writes the fields of a component as JSON, as a scene file holds them.
Json component_to_json(const Component& c, SaveContext& ctx);

}  // namespace te
