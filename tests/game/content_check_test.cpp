// The content check on copies of the shipped content with one thing broken at a time.
#include "game/content_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "game/game_types.h"
#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives empty text, not an error; in replace_once the search then
// fails and names the text it wanted.
std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file, or creates it in a folder that exists. The unnamed stream closes at the
// end of the statement, so the text is on disk before the check reads it.
void write_text(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

// Changes the first match only. A failed ASSERT leaves just this helper, so the calling case goes
// on with that file unchanged.
void replace_once(const fs::path& p, const std::string& from, const std::string& to) {
    std::string text = read_text(p);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    write_text(p, text);
}

// Matches any part of a problem, so a wanted text may stop early, as "not a glTF file (" does
// before the detail that follows.
bool mentions(const ContentReport& r, const std::string& wanted) {
    for (const auto& p : r.problems)
        if (p.find(wanted) != std::string::npos) return true;
    return false;
}

// Every test breaks files in its own temporary copy, so the shipped content stays as it is.
class ContentCheck : public ::testing::Test {
  protected:
    ContentCheck() {
        te::Log::set_stderr_enabled(false);
        fs::copy(TE_TEST_CONTENT_DIR, copy_.path(), fs::copy_options::recursive);
    }
    // The switch is static and outlives the test, so it has to be turned back on for the tests
    // that follow.
    ~ContentCheck() override { te::Log::set_stderr_enabled(true); }
    // Builds a new engine per call, so nothing loaded for one broken copy is there for the next.
    ContentReport run(const std::string& font = "") {
        te::Engine engine(
            te::EngineConfig{.content_dir = copy_.str(), .types = {register_game_types}});
        return check_content(engine, font);
    }

    te::test::TempFolder copy_;
    te::ScopedMemoryLog log_;
};

// Each broken reference is reported with the scene file, the object and the field, and the
// check reads models for real: a model whose buffer is gone or cut short fails as well.
TEST_F(ContentCheck, NamesWhatIsBroken) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> breakit;  // breaks the copy at this folder
        std::string wanted;
    };
    const std::vector<Case> cases = {
        {"model renamed",
         [](const fs::path& root) {
             // The edit is in the scene file, yet the expected text also names the prefab and the
             // object inside it, because car1 is placed from that prefab.
             replace_once(root / "scenes/gameplay.json", "models/car_sedan.gltf",
                          "models/car_sedna.gltf");
         },
         "scenes/gameplay.json: object 'car1' (Car1) (prefab 'prefabs/car.json'): object 'model' "
         "(car1Model), field 'MeshRenderer.mesh': model 'models/car_sedna.gltf': no such file"},
        {"model of a prefab renamed",
         [](const fs::path& root) {
             // Here the prefab itself is edited, and the problem is still expected under the scene
             // that places it.
             replace_once(root / "prefabs/car.json", "models/driver.gltf", "models/drivr.gltf");
         },
         "scenes/gameplay.json: object 'car2' (Car2) (prefab 'prefabs/car.json'): object 'driver' "
         "(Driver), field 'MeshRenderer.mesh': model 'models/drivr.gltf': no such file"},
        {"model buffer missing",
         [](const fs::path& root) { fs::remove(root / "models/suitcase.bin"); },
         "field 'MeshRenderer.mesh': model 'models/suitcase.gltf': buffers[0] 'suitcase.bin': no "
         "such file"},
        {"model buffer cut short",
         [](const fs::path& root) { fs::resize_file(root / "models/vip.bin", 100); },
         "model 'models/vip.gltf': buffers[0] 'vip.bin' holds 100 bytes, less than its "
         "byteLength"},
        {"model not JSON",
         [](const fs::path& root) { write_text(root / "models/runway.gltf", "{not json"); },
         "model 'models/runway.gltf': not a glTF file ("},
        {"sound missing",
         [](const fs::path& root) {
             replace_once(root / "scenes/gameplay.json", "\"clip\": \"crash\"",
                          "\"clip\": \"no_such_clip\"");
         },
         "object 'blastFx' (Blast), field 'AudioSource.clip': sound 'no_such_clip' not found"},
        {"scene reference dangling",
         [](const fs::path& root) {
             // The index in the expected text counts from zero: Levels[2] is the third entry.
             replace_once(root / "scenes/gameplay.json", "\"SpawnPoint\": \"spawn3\"",
                          "\"SpawnPoint\": \"spawn33\"");
         },
         "scenes/gameplay.json: object 'gc' (GameController), field "
         "'Velk_GameController.Levels[2].SpawnPoint': dangling reference 'spawn33'"},
        {"prefab placed by a scene missing",
         [](const fs::path& root) {
             fs::create_directories(root / "prefabs");
             // The bad reference sits two steps below the scene: sample.json places sign.json,
             // whose child post asks for prefabs/post.json. The expected text names each step.
             write_text(
                 root / "prefabs/sign.json",
                 R"({"objects": [{"id": "sign", "name": "Sign", "components": [)"
                 R"({"type": "MeshRenderer", "mesh": "models/no_sign.gltf"}]},)"
                 R"({"id": "post", "name": "Post", "parent": "sign", "prefab": "prefabs/post.json"}]})");
             // The new object goes in at the head of the array, hence the comma at its end.
             replace_once(root / "scenes/sample.json", "\"objects\": [",
                          R"("objects": [{"id": "sign1", "prefab": "prefabs/sign.json"}, )");
         },
         "scenes/sample.json: object 'sign1' (prefab 'prefabs/sign.json'): object 'post' (Post), "
         "field 'prefab': cannot open prefab 'prefabs/post.json'"},
        {"shipped prefab broken",
         [](const fs::path& root) {
             // The value is there but of the wrong type, so this case covers more than missing
             // files.
             replace_once(root / "prefabs/car.json", "\"mass\": 1200", "\"mass\": \"heavy\"");
         },
         "scenes/gameplay.json: object 'car1' (Car1) (prefab 'prefabs/car.json'): object 'car' "
         "(Car), field 'RigidBody.mass': expected a number"},
        {"scene file missing",
         [](const fs::path& root) { fs::remove(root / "scenes/sample.json"); },
         "scenes/sample.json: scene 'Sample' of the build list cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases must not add up, so each starts from a new copy. The old one has to go first:
        // without an overwrite option, fs::copy fails on files that already exist.
        fs::remove_all(copy_.path());
        fs::copy(TE_TEST_CONTENT_DIR, copy_.path(), fs::copy_options::recursive);
        c.breakit(copy_.path());
        const ContentReport r = run();
        EXPECT_FALSE(r.ok());
        // front() on an empty vector is undefined, so the message falls back to an empty one when
        // nothing was reported.
        EXPECT_TRUE(mentions(r, c.wanted)) << (r.problems.empty() ? "" : r.problems.front());
    }
}

// The counts are lower bounds, so content can be added without touching this test, while a check
// that skipped the models or sounds would still fail.
TEST_F(ContentCheck, ShippedContentPasses) {
    const ContentReport r = run();
    EXPECT_TRUE(r.ok()) << (r.problems.empty() ? "" : r.problems.front());
    EXPECT_GE(r.scenes, 2);
    EXPECT_GT(r.models, 20);
    EXPECT_GT(r.sounds, 5);
}

// The wanted text starts at the file name, so the temporary folder's path in front of it does not
// matter.
TEST_F(ContentCheck, AMissingUiFontIsReported) {
    const ContentReport r = run(copy_.file("no-such-font.ttc"));
    EXPECT_TRUE(mentions(r, "no-such-font.ttc' for the UI texts is missing"));
}

}  // namespace
