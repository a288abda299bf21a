#pragma once
// Triangle meshes on the CPU: the built-in shapes and models read from files. No GL here, so
// the loaders and the scene's asset check also run headless.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace te {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    Vec3 color{1, 1, 1};  // a model's own material colour; the built-in shapes keep white
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside
    bool two_sided = false;              // models: their winding is not ours to trust
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    void compute_bounds();
};

// Sizes follow the usual unit shapes: box 1×1×1, sphere diameter 1, capsule and cylinder
// 2 high and 1 across (along y), plane 10×10 facing up, cone 1 high with a base of diameter 1,
// wedge a 1×1×1 ramp rising towards +z, wheel a disc of diameter 1 and width 0.4 turning
// about x. All centred on the origin.
// Names as in is_builtin_mesh (platform/core/camera.h).
std::optional<MeshData> builtin_mesh(const std::string& name);

// glTF 2.0 text files (.gltf) with their buffers in files beside them (gltf_reader.cpp):
// positions, normals (made when missing), texture coordinates, triangle lists, node
// transforms and base colours. nullopt and a reason naming the part of the file at fault when
// the file is missing, not a regular file, or anything in it points outside what it holds.
std::optional<MeshData> load_model(const std::string& path, std::string& error);

// PNG, JPEG and the other formats stb_image reads, at most 8192 pixels on a side; nullopt and a
// reason for a missing, truncated or corrupt picture.
struct ImageRGBA {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom
};
std::optional<ImageRGBA> load_image(const std::string& path, std::string& error);

}  // namespace te
