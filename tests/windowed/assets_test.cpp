// Meshes and pictures on the CPU: the built-in shapes, model and image files, and the check of
// a scene's assets that refuses a scene naming a missing or unreadable file.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <fstream>

#include "platform/assets/asset_cache.h"
#include "platform/assets/mesh_data.h"
#include "platform/core/camera.h"
#include "support/engine_test.h"
#include "support/temp_folder.h"

namespace te {
namespace {

// Makes the missing parent folders first, since an ofstream creates none and would fail here
// without a word. The temporary stream closes at the end of its statement, so the whole text is on
// disk before a loader opens the file.
void write_text(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct ShapeCase {
    const char* name;
    // Full extent, not half: the plane has no height, and the wheel is thin along x.
    Vec3 size;  // extent of the bounds
};

// Every triangle faces the way its vertex normals say and away from the centre (all the
// built-in shapes are convex), so back-face culling never eats a visible side.
TEST(BuiltinMeshes, TrianglesFaceOutwardAndSizesAreTheUsualOnes) {
    const ShapeCase cases[] = {
        {"box", {1, 1, 1}},      {"sphere", {1, 1, 1}},   {"capsule", {1, 2, 1}},
        {"cylinder", {1, 2, 1}}, {"plane", {10, 0, 10}},  {"cone", {1, 1, 1}},
        {"wedge", {1, 1, 1}},    {"wheel", {0.4f, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = builtin_mesh(c.name);
        // A failed ASSERT leaves the whole test, so the shapes after this one go unchecked; going
        // on would dereference an empty result.
        ASSERT_TRUE(mesh);
        EXPECT_TRUE(is_builtin_mesh(c.name));
        ASSERT_FALSE(mesh->indices.empty());
        ASSERT_EQ(mesh->indices.size() % 3, 0u);
        const Vec3 extent = mesh->max - mesh->min;
        EXPECT_NEAR(extent.x, c.size.x, 1e-3f);
        EXPECT_NEAR(extent.y, c.size.y, 1e-3f);
        EXPECT_NEAR(extent.z, c.size.z, 1e-3f);
        // Measured from the middle of the bounds, not the origin, so a shape need not be centred
        // on its own origin.
        const Vec3 centre = (mesh->min + mesh->max) * 0.5f;
        int checked = 0;
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            // at() throws on an index past the vertices, so a bad index fails the test instead of
            // reading stray memory.
            const Vertex& a = mesh->vertices.at(mesh->indices[i]);
            const Vertex& b = mesh->vertices.at(mesh->indices[i + 1]);
            const Vertex& d = mesh->vertices.at(mesh->indices[i + 2]);
            // The winding order gives the direction: a (0,0,0), b (1,0,0), d (0,1,0) yields
            // (0,0,1), so the front is the side from which the corners run counter-clockwise.
            const Vec3 face = glm::cross(b.position - a.position, d.position - a.position);
            // A triangle without area has no direction; its dot product of about 0 would fail the
            // strict check below.
            if (glm::length(face) < 1e-7f) continue;  // the pole of a sphere
            const Vec3 mid = (a.position + b.position + d.position) / 3.0f;
            // Left unnormalised, because only the sign of the dot product counts.
            const Vec3 normal = a.normal + b.normal + d.normal;
            ASSERT_GT(glm::dot(face, normal), 0)
                << "triangle " << i / 3 << " winds against its normal";
            // On a flat plane every triangle lies level with the centre, so the product is 0
            // whichever way it faces; only the normal check can judge it.
            if (c.size.y > 0) {
                // Zero is allowed, for a face whose plane runs through the centre, and the small
                // margin absorbs rounding.
                ASSERT_GE(glm::dot(face, mid - centre), -1e-6f)
                    << "triangle " << i / 3 << " faces in";
            }
            ++checked;
        }
        // Fails if every triangle was skipped as degenerate, which would otherwise pass unnoticed.
        EXPECT_GT(checked, 0);
    }
    EXPECT_FALSE(builtin_mesh("torus"));
    EXPECT_FALSE(is_builtin_mesh("models/car.gltf"));
}

TEST(ModelFiles, TheShippedGltfModelsLoad) {
    std::string error;
    // Counted so that a folder without models is reported as skipped rather than passed.
    int gltf = 0;
    const std::string models = std::string(TE_TEST_CONTENT_DIR) + "/models";
    // directory_iterator would throw on a missing folder.
    if (std::filesystem::is_directory(models))
        for (const auto& entry : std::filesystem::directory_iterator(models)) {
            if (entry.path().extension() != ".gltf") continue;
            SCOPED_TRACE(entry.path().string());
            auto m = load_model(entry.path().string(), error);
            ASSERT_TRUE(m) << error;
            EXPECT_FALSE(m->indices.empty());
            EXPECT_TRUE(m->two_sided);
            ++gltf;
        }
    if (gltf == 0) GTEST_SKIP() << "no glTF models in the content folder";
}

TEST(ModelFiles, MissingAndBrokenFilesSayWhy) {
    test::TempFolder dir;
    // The JSON breaks off inside an array, so it cannot be parsed.
    write_text(dir.file("junk.gltf"), "{\"asset\": 12, \"not\": [");
    // An empty reason accepts any message, as long as there is one.
    const std::pair<std::string, std::string> cases[] = {
        {dir.file("nowhere.glb"), "no such file"},
        {dir.file("junk.gltf"), ""},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        // Fresh for each case, so text left by an earlier failure cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(load_model(path, error));
        EXPECT_FALSE(error.empty());
        if (!reason.empty()) {
            EXPECT_EQ(error, reason);
        }
    }
}

TEST(ImageFiles, PngLoadsAsRgbaAndJunkIsRefused) {
    test::TempFolder dir;
    const std::uint8_t rgb[2 * 1 * 3] = {255, 0, 0, 0, 0, 255};
    // The last argument is the row stride: 2 pixels of 3 bytes make 6.
    ASSERT_TRUE(stbi_write_png(dir.file("two.png").c_str(), 2, 1, 3, rgb, 6));
    std::string error;
    auto img = load_image(dir.file("two.png"), error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->width, 2);
    EXPECT_EQ(img->height, 1);
    // 2 x 1 pixels of 4 bytes; the second pixel starts at 4, so its blue is at 6.
    ASSERT_EQ(img->pixels.size(), 8u);
    EXPECT_EQ(img->pixels[0], 255);  // red, then alpha added
    EXPECT_EQ(img->pixels[3], 255);
    EXPECT_EQ(img->pixels[6], 255);  // blue
    write_text(dir.file("junk.png"), "not a picture");
    EXPECT_FALSE(load_image(dir.file("junk.png"), error));
    EXPECT_FALSE(load_image(dir.file("none.png"), error));
    // The string still held the junk file's error before the last call, so this also shows that
    // each failure replaces the text.
    EXPECT_EQ(error, "no such file");
}

class SceneAssets : public test::EngineTest {};

// The message names the file, the object and the field, whether or not the object is active
// (a template copied later must not fail at its first draw).
TEST_F(SceneAssets, TheFirstMissingOrUnreadableFileIsNamedWithItsObject) {
    test::TempFolder content;
    // copy_file does not create the target's folder.
    std::filesystem::create_directories(content.file("models"));
    for (const char* f : {"building_house.gltf", "building_house.bin"})
        std::filesystem::copy_file(std::string(TE_TEST_CONTENT_DIR) + "/models/" + f,
                                   content.file(std::string("models/") + f));
    write_text(content.file("textures/bad.png"), "junk");
    struct Case {
        std::string renderer;
        std::string message;  // "" when the scene is fine
    };
    const Case cases[] = {
        {R"("mesh": "models/building_house.gltf")", ""},
        {R"("mesh": "box", "material": {"texture": "textures/none.png"})",
         content.file("textures/none.png") +
             ": cannot read the texture of object 'Blast' (MeshRenderer.material.texture): no "
             "such file"},
        {R"("mesh": "box", "material": {"texture": "textures/bad.png"})",
         content.file("textures/bad.png") + ": cannot read the texture of object 'Blast'"},
        {R"("mesh": "models/gone.glb")",
         content.file("models/gone.glb") +
             ": cannot read the model of object 'Blast' (MeshRenderer.mesh): no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renderer);
        load(R"({"objects": [{"id": "b", "name": "Blast", "active": false,
                "components": [{"type": "MeshRenderer", )" +
             c.renderer + "}]}]}");
        // A new cache for each case, so nothing loaded earlier can hide a failure; its root is the
        // folder the expected messages start with.
        AssetCache cache(content.str());
        // Stays empty when nothing is thrown, which is what the first case expects.
        std::string message;
        try {
            cache.load_scene_assets(scene().objects());
        } catch (const SceneError& e) {
            message = e.what();
        }
        if (c.message.empty()) {
            EXPECT_EQ(message, "");
        } else {
            // Compares only the beginning, so the bad.png case can leave out the field and the
            // decoder's own wording.
            EXPECT_EQ(message.substr(0, c.message.size()), c.message);
        }
    }
}

}  // namespace
}  // namespace te
