#pragma once
// The gameplay fixture scene on a headless engine: every type registered, a temporary content
// folder whose build list holds a small "MainMenu" and the fixture as "GamePlay", a temporary
// data folder, a host that records every message, and a fresh game state.
#include <gtest/gtest.h>
#include <utility>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flight/flight_types.h"
#include "game/game_types.h"
#include "host/host_bridge.h"
#include "host/host_types.h"
#include "host/recive_android_msg_util.h"
#include "host/send_msg_android_util.h"
#include "level/level_types.h"
#include "level/velk_game_controller.h"
#include "platform/core/core.h"
#include "platform/java/java_bridge.h"
#include "platform/packages/package_types.h"
#include "platform/physics/physics.h"
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_file.h"
#include "state/save_load.h"
#include "state/state_types.h"
#include "support/temp_folder.h"

namespace level_test {

using te::Json;

using te::test::TempFolder;

// The host helper: accepts its class and records every text handed to "invoke".
class RecordingHost : public te::JavaBridge {
  public:
    explicit RecordingHost(std::shared_ptr<std::vector<std::string>> sent)
        : sent_(std::move(sent)) {}
    bool has_java() const noexcept override { return true; }
    std::string describe() const override { return "recording host"; }
    te::JavaCreateResult create_object(std::string_view class_name) noexcept override {
        te::JavaCreateResult r;
        r.object =
            te::JavaObject(std::make_shared<const te::JavaObject::Holder>(std::string(class_name)));
        return r;
    }
    te::JavaCallResult call_void(const te::JavaObject&, std::string_view,
                                 std::string_view arg) noexcept override {
        sent_->emplace_back(arg);
        te::JavaCallResult r;
        r.ok = true;
        return r;
    }
    void set_deliver_handler(te::JavaDeliverFn) override {}

  private:
    std::shared_ptr<std::vector<std::string>> sent_;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LevelTest : public ::testing::Test {
  public:
    static constexpr float kFrame = 0.05f;  // waits of 0.05 s land exactly on a frame

    LevelTest() {
        te::Log::set_stderr_enabled(false);

        fixture_ =
            Json::parse(ReadText(std::string(TE_LEVEL_TEST_DATA) + "/gameplay_fixture.json"));
        std::filesystem::create_directories(content_.file("scenes"));
        std::ofstream(content_.file("scenes/main_menu.json"))
            << R"({"objects": [{"id": "menu", "name": "Menu"}]})";
        NewRun();
    }
    // A new start of the game: a new engine (the one before goes first), nothing loaded yet.
    void NewRun() {
        engine_.reset();
        te::EngineConfig config{content_.str(), true, 4};
        config.types = {register_game_types};
        config.data_dir = data_.str();
        config.host_link = make_host_link(std::make_unique<RecordingHost>(sent_));
        engine_ = std::make_unique<te::Engine>(std::move(config));
        engine_->build_list().add("MainMenu", "scenes/main_menu.json");
        engine_->build_list().add("GamePlay", "scenes/gameplay.json");
    }
    ~LevelTest() override {
        engine_.reset();
        te::Log::set_stderr_enabled(true);
    }

    // The fixture as JSON, to change before Start().
    Json& Doc() { return fixture_; }
    Json& Object(const std::string& id) {
        for (Json& o : fixture_["objects"])
            if (o["id"] == id) return o;
        throw std::runtime_error("no fixture object " + id);
    }
    void RemoveObject(const std::string& id) {
        Json& objects = fixture_["objects"];
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            if ((*it)["id"] == id) {
                objects.erase(it);
                return;
            }
        }
        throw std::runtime_error("no fixture object " + id);
    }
    Json& Controller() { return Object("gc")["components"][0]; }
    Json& LevelJson(int level) { return Controller()["Levels"][level - 1]; }
    void SetObjectives(int level, int count) {
        Json objectives = Json::array();
        for (int i = 0; i < count; ++i)
            objectives.push_back({{"FinishPoint", "fp" + std::to_string(i)},
                                  {"Instruction", "目标" + std::to_string(i + 1)}});
        LevelJson(level)["Objectives"] = objectives;
    }
    void SetTimed(int level, int minutes, int seconds) {
        LevelJson(level)["isTimeBased"] = true;
        LevelJson(level)["Minutes"] = minutes;
        LevelJson(level)["Seconds"] = seconds;
    }

    // Writes the fixture as the "GamePlay" scene, loads it for `level` and runs the first
    // frame, whose start-up builds the level.
    void Start(int level) {
        GameManager::Instance(engine()).CurrentLevel = level;
        std::ofstream(content_.file("scenes/gameplay.json")) << fixture_.dump();
        engine_->load_scene_now("GamePlay");
        Frames(1);
    }

    // A progress file holding `level` as the highest unlocked one, read by start-up.
    void SaveUnlocked(int level) {
        SaveData::Instance(engine()) = std::make_unique<SaveData>();
        SaveData::Instance(engine())->Level = level;
        Velk_SaveLoad::SaveProgress(engine());
        SaveData::Instance(engine()).reset();
    }
    int UnlockedOnDisk() {
        const SaveFileRead read = read_save_file(Velk_SaveLoad::GetSavePath(engine()));
        return read.ok ? read.data.Level : -1;
    }

    te::Engine& engine() { return *engine_; }
    te::Scene& scene() { return engine_->scene(); }
    te::MemoryLogSink& log() { return log_.sink(); }
    std::vector<std::string>& Sent() { return *sent_; }
    GameManager& Game() { return GameManager::Instance(engine()); }

    void Frames(int n) { engine_->run_frames(n, kFrame); }
    // Runs frames until the game clock reads `t` seconds (frames of 0.05 s). A frozen game
    // (time scale 0) gets as many frames as the time would have taken, and stays frozen.
    void RunTo(double t) {
        int budget = static_cast<int>(std::ceil((t - engine_->time().now()) / kFrame)) + 2;
        while (engine_->time().now() + 1e-6 < t && budget-- > 0)
            engine_->step(kFrame);
    }
    void RunFor(double seconds) { RunTo(engine_->time().now() + seconds); }

    te::SceneObject& Find(const std::string& name) {
        te::SceneObject* o = scene().find(name, true);
        if (!o) throw std::runtime_error("no object named " + name);
        return *o;
    }
    bool Active(const std::string& name) { return Find(name).active_in_hierarchy(); }
    Velk_GameController& Gc() {
        return *Find("GameController").get_component<Velk_GameController>();
    }
    te::Text& TextOf(const std::string& name) { return *Find(name).get_component<te::Text>(); }
    template <class T>
    T& On(const std::string& name) {
        T* c = Find(name).get_component<T>();
        if (!c) throw std::runtime_error("no such component on " + name);
        return *c;
    }
    // One-shot clips played on the controller's effects source.
    std::vector<std::string> OneShots() {
        te::SceneObject* fx = Gc().FX_AudioSource.get();
        return fx ? fx->get_component<te::AudioSource>()->one_shots() : std::vector<std::string>{};
    }
    // Lines of the log that carry the controller's "in the inspector !" ending.
    std::vector<std::string> InspectorLines() {
        std::vector<std::string> out;
        for (const auto& line : log().lines())
            if (line.ends_with(" in the inspector !")) out.push_back(line);
        return out;
    }

    TempFolder data_;
    TempFolder content_;

  private:
    te::ScopedMemoryLog log_;
    std::shared_ptr<std::vector<std::string>> sent_ = std::make_shared<std::vector<std::string>>();
    Json fixture_;
    std::unique_ptr<te::Engine> engine_;
};

}  // namespace level_test
