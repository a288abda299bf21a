// Scene loading at 10,000 objects against the floor under it: reading, parsing and freeing
// the same JSON without building anything; and the same number placed as prefab instances.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "platform/core/core.h"

namespace {

// A scene shaped like ours: groups of objects under parents, transforms, and when `rich` a
// mesh on each, a tag on one in ten and a button with a bound call on one in twenty. The
// plain form shows the cost per object, the rich one the cost per field.
std::string scene_json(int n, bool rich) {
    std::string s = R"({"name": "Bench", "objects": [)";
    for (int i = 0; i < n; ++i) {
        const std::string id = fmt::format("o{}", i);
        if (i) s += ",\n";
        s += R"({"id": ")" + id + R"(", "name": "Object )" + std::to_string(i) + '"';
        if (i % 100 != 0) s += R"(, "parent": "o)" + std::to_string(i - i % 100) + '"';
        s += R"(, "position": [)" + std::to_string(i % 97) + ", 1.5, " + std::to_string(i / 97) +
             R"(], "euler": [0, )" + std::to_string(i % 360) + R"(, 0], "scale": [1, 1, 1])";
        if (!rich) {
            s += '}';
            continue;
        }
        if (i % 10 == 0) s += R"(, "tag": "Crowd", "layer": 5)";
        s += R"(, "components": [{"type": "MeshRenderer", "mesh": "crate", "material": )"
             R"({"name": "Wood", "color": [0.8, 0.6, 0.4, 1]}})";
        if (i % 20 == 0)
            s += R"(, {"type": "Button", "label": "Go", "on_click": [{"target": "o0", )"
                 R"("op": "play", "arg": {"speed": 2, "names": ["a", "b"]}}]})";
        s += "]}";
    }
    return s + "]}";
}

// The same number of objects as instances of a four-object prefab (a mesh on each, a button
// bound inside the instance), each instance moved and one of its fields overridden.
std::string prefab_json() {
    return R"({"objects": [
        {"id": "root", "name": "Crate", "components": [{"type": "MeshRenderer", "mesh": "crate"}]},
        {"id": "lid", "name": "Lid", "parent": "root", "position": [0, 1, 0],
         "components": [{"type": "MeshRenderer", "mesh": "crate"}]},
        {"id": "side", "name": "Side", "parent": "root", "position": [1, 0, 0],
         "components": [{"type": "MeshRenderer", "mesh": "crate"}]},
        {"id": "tag", "name": "Tag", "parent": "lid", "components": [{"type": "Button",
         "label": "Go", "on_click": [{"target": "root", "op": "play"}]}]}]})";
}
std::string instances_json(int n) {
    std::string s = R"({"name": "Bench", "objects": [)";
    for (int i = 0; i < n / 4; ++i) {
        if (i) s += ",\n";
        s += fmt::format(R"({{"id": "c{}", "prefab": "prefabs/crate.json", "name": "Crate {}", )"
                         R"("position": [{}, 1.5, {}], "overrides": {{"lid": {{"components": )"
                         R"([{{"type": "MeshRenderer", "mesh": "lid"}}]}}}}}})",
                         i, i, i % 97, i / 97);
    }
    return s + "]}";
}

class ContentDir {
  public:
    ContentDir(int n, bool rich, bool prefabs = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "te-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        std::filesystem::create_directories(path_ / "scenes");
        std::filesystem::create_directories(path_ / "prefabs");
        std::ofstream(path_ / "build.json")
            << R"({"scenes": [{"name": "Bench", "file": "scenes/bench.json"}]})";
        std::ofstream(path_ / "scenes/bench.json")
            << (prefabs ? instances_json(n) : scene_json(n, rich));
        std::ofstream(path_ / "prefabs/crate.json") << prefab_json();
    }
    ~ContentDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }
    std::string scene_file() const { return (path_ / "scenes/bench.json").string(); }

  private:
    std::filesystem::path path_;
};

void BM_ReadParseFree(benchmark::State& state) {
    ContentDir dir(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        std::ifstream in(dir.scene_file(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        te::Json doc = te::Json::parse(text.str());
        benchmark::DoNotOptimize(doc);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadParseFree)
    ->ArgsProduct({{10000}, {0, 1}})
    ->ArgNames({"objects", "rich"})
    ->Unit(benchmark::kMillisecond);

// The whole load into an empty engine: read, parse, build, hand to the scene and start-up.
// Tearing the engine down afterwards is not counted.
void BM_SceneLoad(benchmark::State& state) {
    te::Log::set_stderr_enabled(false);
    ContentDir dir(static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<te::Engine>(te::EngineConfig{dir.str()});
        engine->build_list() = te::BuildList::load(dir.str());
        state.ResumeTiming();
        engine->load_scene_now(0);
        state.PauseTiming();
        if (engine->scene().objects().size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("the scene did not load every object");
        engine.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneLoad)
    ->Args({10000, 0, 0})
    ->Args({10000, 1, 0})
    ->Args({10000, 1, 1})
    ->ArgNames({"objects", "rich", "prefabs"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
