// The model reader: the shipped models load as they always did, and a broken or hostile glTF
// file is refused with a reason naming the part of the file at fault, never read past its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

#include "platform/assets/mesh_data.h"
#include "platform/core/registry.h"
#include "support/temp_folder.h"

namespace te {
namespace {

// The triangles as vertex tuples (position, normal, colour), sorted, hashed: the same mesh
// whatever order its parts come in.
std::uint64_t triangle_hash(const MeshData& m) {
    // Each triangle is 27 floats: 3 corners of 9 values, laid end to end so that whole triangles
    // can be compared and sorted as one value.
    std::vector<std::array<float, 27>> tris;
    // Comparing i + 2 with the size keeps an empty index list from wrapping below zero, as size()
    // - 2 would, and passes over an incomplete last triangle.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        std::array<float, 27> t{};
        for (size_t k = 0; k < 3; ++k) {
            // No range check is made here: this relies on load_model having refused indices past
            // the vertices, which BrokenModelsAreRefusedNamingThePart checks.
            const Vertex& v = m.vertices[m.indices[i + k]];
            const float vals[9] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y,
                                   v.normal.z,   v.color.x,    v.color.y,    v.color.z};
            // Corner k fills slots 9k to 9k + 8. The corners keep their order, so the same
            // triangle started from another corner, or wound the other way, gives a different
            // hash.
            std::memcpy(&t[k * 9], vals, sizeof vals);
        }
        tris.push_back(t);
    }
    // Sorting makes the hash independent of the order of the triangles, and of how the vertices
    // are numbered, since only their values were copied.
    std::sort(tris.begin(), tris.end());
    // The hashes in models.golden depend on this start value, on the multiplier below and on the
    // order of the nine values, so changing one of them means writing the golden file again.
    std::uint64_t h = 1469598103934665603ull;
    for (const auto& t : tris)
        for (float x : t) {
            // The exact bits of each float are hashed, so even the smallest rounding difference
            // shows, unlike the bounds, which are compared with a tolerance.
            std::uint32_t u = 0;
            std::memcpy(&u, &x, 4);
            // Bytes are taken from the lowest up by shifting, so the result does not depend on the
            // machine's byte order. Each is mixed in by xor and then multiplied, in the manner of
            // FNV-1a.
            for (int b = 0; b < 4; ++b) {
                h ^= (u >> (8 * b)) & 255;
                h *= 1099511628211ull;
            }
        }
    return h;
}

// Every shipped model gives the vertices, indices, bounds and triangles recorded in
// data/models.golden (first written with the earlier model library, whose results this reader
// matched; rewritten for the models whose recipes changed since, vertex colours included).
TEST(ModelReader, TheShippedModelsLoadAsTheyAlwaysDid) {
    std::ifstream golden(std::string(TE_TEST_SOURCE_DIR) +
                         "/tests/platform/assets/data/models.golden");
    ASSERT_TRUE(golden);
    std::string line;
    int models = 0;
    while (std::getline(golden, line)) {
        std::string name;
        size_t v = 0, i = 0;
        float min[3], max[3];
        int two_sided = 0;
        // Sixteen hex digits and the terminating zero, to match the %16s below.
        char hash[17] = {};
        // The name is skipped by %*s, which sscanf does not count. That leaves 10 conversions: two
        // sizes, six bounds, the two_sided flag and the hash. A malformed or blank line stops the
        // test and prints itself.
        ASSERT_EQ(
            std::sscanf(line.c_str(),
                        "%*s v=%zu i=%zu min=(%f,%f,%f) max=(%f,%f,%f) two_sided=%d tris=%16s", &v,
                        &i, &min[0], &min[1], &min[2], &max[0], &max[1], &max[2], &two_sided, hash),
            10)
            << line;
        // The name ends at the first space, so a golden line must begin with it and a model's file
        // name cannot contain a space.
        name = line.substr(0, line.find(' '));
        SCOPED_TRACE(name);
        std::string error;
        const auto m = load_model(std::string(TE_TEST_CONTENT_DIR) + "/models/" + name, error);
        ASSERT_TRUE(m) << error;
        EXPECT_EQ(m->vertices.size(), v);
        EXPECT_EQ(m->indices.size(), i);
        for (int k = 0; k < 3; ++k) {
            // The recorded bounds went through decimal text, so they are compared within 0.0001
            // rather than exactly.
            EXPECT_NEAR(m->min[k], min[k], 1e-4f);
            EXPECT_NEAR(m->max[k], max[k], 1e-4f);
        }
        EXPECT_EQ(m->two_sided, two_sided != 0);
        std::ostringstream got;
        // Padding to 16 digits matters because the comparison is between strings: a hash of 0xabc
        // must read 0000000000000abc.
        got << std::hex << std::setw(16) << std::setfill('0') << triangle_hash(*m);
        EXPECT_EQ(got.str(), hash);
        ++models;
    }
    // Without this an empty or cut-off golden file would pass, as the loop would have compared
    // little or nothing.
    EXPECT_GT(models, 20);
}

// A small model of one triangle with its buffer, as the model script writes them.
struct Fixture {
    // The document and the buffer are kept apart so that a test can alter one without the other.
    // Nothing keeps them in step, so a test that grows the buffer must also update the views and
    // byteLength itself.
    Json doc;
    std::vector<std::uint8_t> bin;
};

// Buffer layout: positions at 0 (36 bytes), normals at 36 (36 bytes), indices at 72 (3 shorts and
// one of padding, 8 bytes), 80 in all. Tests patch bytes by these offsets, so moving a part means
// changing them too.
Fixture triangle() {
    Fixture f;
    const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float nor[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::uint16_t idx[4] = {0, 1, 2, 0};  // the last one pads to 4 bytes
    f.bin.resize(sizeof pos + sizeof nor + sizeof idx);
    std::memcpy(f.bin.data(), pos, sizeof pos);
    std::memcpy(f.bin.data() + 36, nor, sizeof nor);
    std::memcpy(f.bin.data() + 72, idx, sizeof idx);
    // Each view is exactly as long as its accessor needs: 3 x 12 = 36 bytes for the vectors and 3
    // x 2 = 6 for the indices. One more element, or a shifted offset, therefore falls outside at
    // once, which the broken cases rely on.
    f.doc = Json::parse(R"({
      "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
      "nodes": [{"mesh": 0}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2,
                                  "material": 0}]}],
      "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.25, 1, 1]}}],
      "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
        {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
        {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"}],
      "bufferViews": [
        {"buffer": 0, "byteOffset": 0, "byteLength": 36},
        {"buffer": 0, "byteOffset": 36, "byteLength": 36},
        {"buffer": 0, "byteOffset": 72, "byteLength": 6}],
      "buffers": [{"uri": "m.bin", "byteLength": 80}]})");
    return f;
}

class ModelFileTest : public ::testing::Test {
  protected:
    // Both names are fixed, so each call replaces the model before it and one test can run many
    // cases. The buffer goes to m.bin whatever uri the document gives, which lets a case point
    // elsewhere. The streams are temporaries, closed at the end of their statements, so both files
    // are complete before the path is returned.
    std::string write(const Fixture& f) {
        const std::string path = dir_.file("m.gltf");
        std::ofstream(path, std::ios::trunc) << f.doc.dump();
        std::ofstream(dir_.file("m.bin"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(f.bin.data()),
                   static_cast<std::streamsize>(f.bin.size()));
        return path;
    }
    test::TempFolder dir_;
};

TEST_F(ModelFileTest, ATriangleLoadsWithItsColourAndPlace) {
    Fixture f = triangle();
    // The reader applies the node's place to the vertices themselves: corner (1, 0, 0) must come
    // out as (1, 5, 0) and the bounds must run from y 5 to 6, while the normals stay as they were.
    f.doc["nodes"][0]["translation"] = {0, 5, 0};
    std::string error;
    const auto m = load_model(write(f), error);
    ASSERT_TRUE(m) << error;
    ASSERT_EQ(m->vertices.size(), 3u);
    EXPECT_EQ(m->indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(m->vertices[1].position, Vec3(1, 5, 0));
    EXPECT_EQ(m->vertices[0].normal, Vec3(0, 0, 1));
    // With no COLOR_0 in the file, the vertex colour is the material's base colour without its
    // fourth number.
    EXPECT_EQ(m->vertices[0].color, Vec3(0.5f, 0.25f, 1));
    EXPECT_EQ(m->min, Vec3(0, 5, 0));
    EXPECT_EQ(m->max, Vec3(1, 6, 0));
}

// The triangle with a vertex colour per corner (the model script bakes its shading into
// them): `bytes` stored from offset 80 as accessor 3 of `type` and `component`.
Fixture tinted(const std::vector<std::uint8_t>& bytes, int component, const char* type) {
    // The good triangle has three views and three accessors, so the ones appended here both get
    // index 3. Offset 80 is a multiple of 4, which keeps float colours aligned.
    Fixture f = triangle();
    f.bin.insert(f.bin.end(), bytes.begin(), bytes.end());
    f.doc["bufferViews"].push_back(
        {{"buffer", 0}, {"byteOffset", 80}, {"byteLength", bytes.size()}});
    f.doc["accessors"].push_back(
        {{"bufferView", 3}, {"componentType", component}, {"count", 3}, {"type", type}});
    // Set after the bytes are appended: nine floats make it 80 + 36 = 116. With the old 80 the new
    // view would lie outside its buffer and the file would be refused for that instead.
    f.doc["buffers"][0]["byteLength"] = f.bin.size();
    f.doc["meshes"][0]["primitives"][0]["attributes"]["COLOR_0"] = 3;
    return f;
}

std::vector<std::uint8_t> floats(std::initializer_list<float> v) {
    std::vector<std::uint8_t> out(v.size() * 4);
    std::memcpy(out.data(), std::data(v), out.size());
    return out;
}

// Vertex colours multiply the material's, in each stored form glTF allows; a colour that is
// no colour, or a list that does not match the positions, is refused.
TEST_F(ModelFileTest, VertexColoursTintTheMaterial) {
    struct Case {
        const char* what;
        Fixture file;
        Vec3 first;  // the first corner's colour (material 0.5, 0.25, 1)
        // Null when the file must load; otherwise a piece of the expected reason, and `first` is
        // not looked at.
        const char* refused;
    };
    // Three colours of four bytes. The first is 255, 0, 51, or 1, 0, 0.2 when divided by 255;
    // times the material's 0.5, 0.25, 1 it gives 0.5, 0, 0.2. The 7 is the alpha.
    const std::vector<std::uint8_t> bytes4 = {255, 0, 51, 7, 0, 0, 0, 0, 0, 0, 0, 0};
    // Three colours of three shorts, 2 bytes each. Both bytes of the first short are set, so it
    // reads 65535, or 1 once scaled, in either byte order.
    std::vector<std::uint8_t> shorts(18, 0);
    shorts[0] = shorts[1] = 0xff;  // 65535
    const std::vector<Case> cases = {
        {"floats, three to a colour",
         tinted(floats({0.5f, 1, 0.25f, 1, 1, 1, 0, 0, 0}), 5126, "VEC3"),
         Vec3(0.25f, 0.25f, 0.25f), nullptr},
        {"bytes, four to a colour (alpha unused)", tinted(bytes4, 5121, "VEC4"),
         Vec3(0.5f, 0, 0.2f), nullptr},
        {"unsigned shorts", tinted(shorts, 5123, "VEC3"), Vec3(0.5f, 0, 0), nullptr},
        {"a colour above 1",
         tinted(floats({1.5f, 1, 1, 1, 1, 1, 1, 1, 1}), 5126, "VEC3"),
         {},
         "COLOR_0: element 0 is not a colour from 0 to 1"},
        {"a negative colour",
         tinted(floats({1, 1, 1, 1, -0.1f, 1, 1, 1, 1}), 5126, "VEC3"),
         {},
         "COLOR_0: element 1 is not a colour from 0 to 1"},
        {"signed shorts", tinted(shorts, 5122, "VEC3"), {}, "COLOR_0 must hold one VEC3 or VEC4"},
        {"one number a colour",
         tinted(floats({1, 1, 1}), 5126, "SCALAR"),
         {},
         "COLOR_0 must hold one VEC3 or VEC4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const auto m = load_model(write(c.file), error);
        if (c.refused) {
            // A refused model has no vertices to look at, so the case ends here with `continue`.
            EXPECT_FALSE(m);
            EXPECT_NE(error.find(c.refused), std::string::npos) << error;
            continue;
        }
        // Stops the whole test rather than this case alone, because the lines below read through
        // `m`.
        ASSERT_TRUE(m) << error;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m->vertices[0].color[k], c.first[k], 1e-4f) << k;
    }
    // Fewer colours than positions.
    Fixture f = tinted(floats({1, 1, 1, 1, 1, 1, 1, 1, 1}), 5126, "VEC3");
    // Two colours take 24 of the view's 36 bytes, so the accessor itself is in range and the
    // mismatch with the three positions is what gets refused.
    f.doc["accessors"][3]["count"] = 2;
    std::string error;
    EXPECT_FALSE(load_model(write(f), error));
    EXPECT_NE(error.find("COLOR_0 must hold one VEC3 or VEC4 of floats, unsigned bytes or "
                         "unsigned shorts per position"),
              std::string::npos)
        << error;
}

// Each case breaks one thing of the good triangle; the reason names the part at fault.
TEST_F(ModelFileTest, BrokenModelsAreRefusedNamingThePart) {
    struct Case {
        const char* what;
        // Alters a fresh good triangle in place, in its document or its buffer, before it is
        // written.
        std::function<void(Fixture&)> breaks;
        const char* reason;
    };
    // Worked numbers: a count of 4 needs 4 x 12 = 48 bytes of 36; offset 4 needs 4 + 36 = 40; a
    // view at 76 ends at 76 + 6 = 82 of 80. Byte 74 is the low half of the second index, hence
    // "index 3 at 1". The misaligned accessor also overruns its view (2 + 36 = 38), so the reader
    // must check alignment before range for that reason to appear.
    const std::vector<Case> cases = {
        {"an accessor past its view", [](Fixture& f) { f.doc["accessors"][0]["count"] = 4; },
         "accessors[0] (4 elements, 48 bytes) lies outside its buffer view of 36 bytes"},
        {"an accessor offset past its view",
         [](Fixture& f) { f.doc["accessors"][1]["byteOffset"] = 4; },
         "accessors[1] (3 elements, 40 bytes) lies outside its buffer view of 36 bytes"},
        {"a view past its buffer", [](Fixture& f) { f.doc["bufferViews"][2]["byteOffset"] = 76; },
         "bufferViews[2] (bytes 76 to 82) lies outside buffers[0] of 80 bytes"},
        {"a view of a buffer that is not there",
         [](Fixture& f) { f.doc["bufferViews"][0]["buffer"] = 1; },
         "bufferViews[0].buffer must be a whole number from 0 to 0"},
        {"an index past the vertices", [](Fixture& f) { f.bin[74] = 3; },
         "meshes[0].primitives[0].indices: index 3 at 1 is outside the 3 vertices"},
        {"an accessor that is not there",
         [](Fixture& f) { f.doc["meshes"][0]["primitives"][0]["indices"] = 9; },
         "meshes[0].primitives[0].indices names accessor 9 of 3"},
        {"indices as signed bytes",
         [](Fixture& f) { f.doc["accessors"][2]["componentType"] = 5120; },
         "meshes[0].primitives[0].indices must be SCALAR unsigned bytes, shorts or ints"},
        {"positions as shorts", [](Fixture& f) { f.doc["accessors"][0]["componentType"] = 5122; },
         "must hold VEC3 of 32-bit floats"},
        {"an unknown component type",
         [](Fixture& f) { f.doc["accessors"][0]["componentType"] = 5124; },
         "accessors[0].componentType 5124 is not a glTF component type"},
        {"a count of zero", [](Fixture& f) { f.doc["accessors"][0]["count"] = 0; },
         "accessors[0].count must be a whole number from 1"},
        {"a count as text", [](Fixture& f) { f.doc["accessors"][0]["count"] = "3"; },
         "accessors[0].count must be a whole number"},
        {"a count with a fraction", [](Fixture& f) { f.doc["accessors"][0]["count"] = 2.5; },
         "accessors[0].count must be a whole number"},
        {"a huge count", [](Fixture& f) { f.doc["accessors"][0]["count"] = 1e300; },
         "accessors[0].count must be a whole number"},
        {"two indices", [](Fixture& f) { f.doc["accessors"][2]["count"] = 2; },
         "2 indices do not make whole triangles"},
        {"fewer normals than positions", [](Fixture& f) { f.doc["accessors"][1]["count"] = 2; },
         "2 normals for 3 positions"},
        {"a misaligned accessor", [](Fixture& f) { f.doc["accessors"][1]["byteOffset"] = 2; },
         "accessors[1].byteOffset is not aligned"},
        {"a buffer shorter than it says", [](Fixture& f) { f.bin.resize(60); },
         "buffers[0] 'm.bin' holds 60 bytes, less than its byteLength 80"},
        {"a buffer in the folder above",
         [](Fixture& f) { f.doc["buffers"][0]["uri"] = "../m.bin"; },
         "lies outside the model's folder"},
        {"a buffer by absolute path", [](Fixture& f) { f.doc["buffers"][0]["uri"] = "/dev/zero"; },
         "must name a file beside the model"},
        {"a buffer that is missing", [](Fixture& f) { f.doc["buffers"][0]["uri"] = "gone.bin"; },
         "buffers[0] 'gone.bin': no such file"},
        {"lines, not triangles",
         [](Fixture& f) { f.doc["meshes"][0]["primitives"][0]["mode"] = 1; },
         "meshes[0].primitives[0].mode 1 is not read (triangle lists only)"},
        {"a node that is its own child", [](Fixture& f) { f.doc["nodes"][0]["children"] = {0}; },
         "nodes[0] is its own ancestor"},
        {"a node that is not there", [](Fixture& f) { f.doc["scenes"][0]["nodes"] = {5}; },
         "names node 5 of 1"},
        {"a position that is not a number",
         [](Fixture& f) {
             const float nan = std::numeric_limits<float>::quiet_NaN();
             // Byte 4 is the y of the first position, so element 0 is the one blamed.
             std::memcpy(f.bin.data() + 4, &nan, 4);
         },
         "element 0 is not a finite number"},
        {"a material that is not there",
         [](Fixture& f) { f.doc["meshes"][0]["primitives"][0]["material"] = 3; },
         "names material 3 of 1"},
        {"another version", [](Fixture& f) { f.doc["asset"]["version"] = "1.0"; },
         "not a glTF 2.0 file"},
        {"a list for the document", [](Fixture& f) { f.doc = Json::array(); },
         "not a glTF file (not a JSON object)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one break cannot hide or cause another.
        Fixture f = triangle();
        c.breaks(f);
        std::string error;
        EXPECT_FALSE(load_model(write(f), error));
        // A search, not an equality: several reasons listed above are only the telling part of a
        // longer message.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// What is not a model file at all is refused at once: never waited on, never read forever.
TEST_F(ModelFileTest, FilesThatAreNoModelAreRefusedAtOnce) {
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
    // reader that opened it before looking at its kind would hang the test.
    const std::string fifo = dir_.file("fifo.gltf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string deep = dir_.file("deep.gltf");
    // The brackets balance, so this is well-formed JSON nested 100,000 deep. A parser that calls
    // itself for each level could run out of stack, so the depth has to be limited while reading,
    // not afterwards.
    std::ofstream(deep) << std::string(100'000, '[') << std::string(100'000, ']');
    const std::pair<std::string, std::string> cases[] = {
        {dir_.file("nowhere.gltf"), "no such file"},
        {fifo, "not a regular file (a FIFO)"},
        {"/dev/zero", "not a regular file (a character device)"},
        {dir_.path().string(), "not a regular file (a directory)"},
        {deep, "not a glTF file (nested deeper than 64 levels)"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(load_model(path, error));
        // Here the whole reason must match, so it may not carry the path or other words around it.
        EXPECT_EQ(error, reason);
    }
}

}  // namespace
}  // namespace te
