#include "platform/assets/mesh_data.h"

#include <stb/stb_image.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "platform/core/files.h"

namespace te {

void MeshData::compute_bounds() {
    if (vertices.empty()) {
        min = max = Vec3(0);
        return;
    }
    min = max = vertices[0].position;
    for (const auto& v : vertices) {
        min = glm::min(min, v.position);
        max = glm::max(max, v.position);
    }
}

namespace {

constexpr std::size_t kMaxImageFile = std::size_t{64} * 1024 * 1024;
constexpr int kMaxImageSide = 8192;
constexpr float kPi = std::numbers::pi_v<float>;

std::uint32_t add(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, n, uv, Vec3(1)});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

void tri(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

// A flat four-sided face; corners in counter-clockwise order seen from outside.
void quad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    const auto i0 = add(m, a, n, {0, 0});
    const auto i1 = add(m, b, n, {1, 0});
    const auto i2 = add(m, c, n, {1, 1});
    const auto i3 = add(m, d, n, {0, 1});
    tri(m, i0, i1, i2);
    tri(m, i0, i2, i3);
}

void flat_tri(MeshData& m, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    tri(m, add(m, a, n, {0, 0}), add(m, b, n, {1, 0}), add(m, c, n, {0.5f, 1}));
}

MeshData box() {
    MeshData m;
    const float h = 0.5f;
    quad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h});  // -z
    quad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});      // +z
    quad(m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h});  // -x
    quad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});      // +x
    quad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});      // +y
    quad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h});  // -y
    return m;
}

MeshData plane() {
    MeshData m;
    const float h = 5.0f;
    quad(m, {-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h});
    return m;
}

MeshData wedge() {
    MeshData m;
    const float h = 0.5f;
    // Full height at +z, down to the floor at -z.
    quad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});      // back wall (+z)
    quad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h});  // floor
    quad(m, {-h, -h, -h}, {-h, h, h}, {h, h, h}, {h, -h, -h});    // slope
    flat_tri(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h});           // -x side
    flat_tri(m, {h, -h, -h}, {h, h, h}, {h, -h, h});              // +x side
    return m;
}

// A surface of revolution about y: `profile` gives (radius, y) from the bottom pole up;
// `normal` gives the outward normal in the (radial, y) plane at each profile point.
MeshData lathe(const std::vector<Vec2>& profile, const std::vector<Vec2>& normals, int segments) {
    MeshData m;
    const int rings = static_cast<int>(profile.size());
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / segments;
            const float c = std::cos(a), sn = std::sin(a);
            const Vec3 p(profile[r].x * c, profile[r].y, profile[r].x * sn);
            const Vec3 n = glm::normalize(Vec3(normals[r].x * c, normals[r].y, normals[r].x * sn));
            add(m, p, n, {static_cast<float>(s) / segments, static_cast<float>(r) / (rings - 1)});
        }
    }
    const int row = segments + 1;
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<std::uint32_t>(r * row + s);
            const auto b = a + 1, c = a + row, d = a + row + 1;
            tri(m, a, c, d);
            tri(m, a, d, b);
        }
    // Rings that collapse to a point leave empty triangles behind; they cost nothing.
    return m;
}

// A flat disc at height y facing up (+1) or down (-1).
void cap(MeshData& m, float y, float radius, float facing, int segments) {
    const Vec3 n(0, facing, 0);
    const auto centre = add(m, {0, y, 0}, n, {0.5f, 0.5f});
    const auto first = static_cast<std::uint32_t>(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / segments;
        add(m, {radius * std::cos(a), y, radius * std::sin(a)}, n,
            {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s) {
        const auto a = first + s, b = first + s + 1;
        if (facing > 0)
            tri(m, centre, b, a);
        else
            tri(m, centre, a, b);
    }
}

MeshData cylinder(float radius, float half_height, int segments) {
    MeshData m = lathe({{radius, -half_height}, {radius, half_height}}, {{1, 0}, {1, 0}}, segments);
    cap(m, half_height, radius, 1, segments);
    cap(m, -half_height, radius, -1, segments);
    return m;
}

MeshData sphere_like(float radius, float half_straight, int segments, int rings) {
    // A sphere split at the equator and pulled apart by the straight part: a capsule.
    std::vector<Vec2> profile, normals;
    for (int r = 0; r <= rings; ++r) {
        const float t = -kPi / 2 + kPi * static_cast<float>(r) / rings;
        const float y = radius * std::sin(t) + (t < 0 ? -half_straight : half_straight);
        profile.push_back({radius * std::cos(t), y});
        normals.push_back({std::cos(t), std::sin(t)});
        if (half_straight > 0 && r * 2 == rings) {
            // The equator twice: the bottom half's top and the top half's bottom.
            profile.back().y = -half_straight;
            profile.push_back({radius, half_straight});
            normals.push_back({1, 0});
        }
    }
    return lathe(profile, normals, segments);
}

MeshData cone() {
    const float r = 0.5f, h = 1.0f;
    const float slope = r / h;
    const Vec2 n = glm::normalize(Vec2(1, slope));
    MeshData m = lathe({{r, -h / 2}, {0.0001f, h / 2}}, {n, n}, 32);
    cap(m, -h / 2, r, -1, 32);
    return m;
}

MeshData wheel() {
    // A short cylinder turned to lie along x.
    MeshData m = cylinder(0.5f, 0.2f, 28);
    for (auto& v : m.vertices) {
        v.position = Vec3(v.position.y, v.position.x, v.position.z);
        v.normal = Vec3(v.normal.y, v.normal.x, v.normal.z);
    }
    // Swapping two axes mirrors the shape: turn every triangle round again.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        std::swap(m.indices[i + 1], m.indices[i + 2]);
    return m;
}

}  // namespace

std::optional<MeshData> builtin_mesh(const std::string& name) {
    std::optional<MeshData> m;
    if (name == "box")
        m = box();
    else if (name == "sphere")
        m = sphere_like(0.5f, 0, 32, 16);
    else if (name == "capsule")
        m = sphere_like(0.5f, 0.5f, 32, 16);
    else if (name == "cylinder")
        m = cylinder(0.5f, 1.0f, 32);
    else if (name == "plane")
        m = plane();
    else if (name == "cone")
        m = cone();
    else if (name == "wedge")
        m = wedge();
    else if (name == "wheel")
        m = wheel();
    if (m) m->compute_bounds();
    return m;
}

std::optional<ImageRGBA> load_image(const std::string& path, std::string& error) {
    FileContents file = read_regular_file(path, kMaxImageFile);
    if (!file.ok()) {
        error = file.failure == FileContents::Failure::missing ? "no such file" : file.error;
        return std::nullopt;
    }
    const auto& bytes = file.bytes;
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = "far too large for a picture";
        return std::nullopt;
    }
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The size from the header first: a picture that would take more memory than any of ours
    // is refused before it is decoded.
    if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &channels)) {
        const char* reason = stbi_failure_reason();
        error = std::string("not a picture the game reads (") + (reason ? reason : "unknown") + ")";
        return std::nullopt;
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        error = "a picture of " + std::to_string(w) + "x" + std::to_string(h) +
                " pixels, more than " + std::to_string(kMaxImageSide) + " on a side";
        return std::nullopt;
    }
    stbi_uc* data = stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        error = std::string("a corrupt or cut picture (") + (reason ? reason : "unknown") + ")";
        return std::nullopt;
    }
    ImageRGBA img;
    img.width = w;
    img.height = h;
    img.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return img;
}

}  // namespace te
