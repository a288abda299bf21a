#pragma once
// Front-end screens on a headless engine: every game type registered, a temporary data
// folder, a host that records every message, recording platform services and a fresh game
// state. Fixture scenes go into a temporary content folder with their own build list.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/game_types.h"
#include "host/host_bridge.h"
#include "host/host_test_support.h"
#include "platform/core/core.h"
#include "platform/services/services.h"
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_load.h"
#include "support/temp_folder.h"

namespace frontend_test {

using te::Json;

class FrontEndTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 0.05f;

    FrontEndTest() : host_(std::make_shared<host_test::FakeHost>()) {
        te::Log::set_stderr_enabled(false);
    }
    ~FrontEndTest() override {
        engine_.reset();
        te::Log::set_stderr_enabled(true);
    }

    // Fixture scenes, in build order: each (name, JSON text) becomes scenes/<name>.json.
    void build(const std::vector<std::pair<std::string, std::string>>& scenes,
               int async_load_frames = 4) {
        te::EngineConfig config;
        config.content_dir = content_.str();
        config.async_load_frames = async_load_frames;
        start_engine(config);
        std::filesystem::create_directories(content_.path() / "scenes");
        for (const auto& [name, json] : scenes) {
            std::ofstream(content_.file("scenes/" + name + ".json")) << json;
            engine_->build_list().add(name, "scenes/" + name + ".json");
        }
    }
    // The shipped content folder and its build list.
    void shipped() {
        te::EngineConfig config;
        config.content_dir = TE_TEST_CONTENT_DIR;
        start_engine(config);
        engine_->build_list() = te::BuildList::load(TE_TEST_CONTENT_DIR);
    }

    te::Engine& engine() { return *engine_; }
    te::Scene& scene() { return engine_->scene(); }
    void open(const std::string& name) { engine_->load_scene_now(name); }
    void open(int build_index) { engine_->load_scene_now(build_index); }
    void frames(int n) { engine_->run_frames(n, kFrame); }
    void run_for(double seconds) { engine_->run_for(seconds, kFrame); }

    te::SceneObject& find(const std::string& name) {
        te::SceneObject* o = scene().find(name, true);
        if (!o) throw std::runtime_error("no object named " + name);
        return *o;
    }
    template <class T>
    T& component(const std::string& object) {
        T* c = find(object).get_component<T>();
        if (!c) throw std::runtime_error("no such component on " + object);
        return *c;
    }
    // A press through the same path a touch takes; false when the button did not react.
    bool press(const std::string& object) { return engine_->ui().press(find(object)); }

    std::vector<std::string> sent() const { return host_->texts(); }
    void clear_sent() { host_->sent.clear(); }
    te::MemoryLogSink& log() { return log_.sink(); }
    std::string data_file(const std::string& name) const { return data_.file(name); }

    te::RecordingNotifications* notifications = nullptr;
    te::RecordingSocial* social = nullptr;
    te::FixedReachability* reachability = nullptr;

  private:
    // Each engine talks to the fake host through a link of its own.
    void start_engine(te::EngineConfig config) {
        engine_.reset();
        config.types = {register_game_types};
        config.data_dir = data_.str();
        config.host_link = make_host_link(std::make_unique<host_test::FakeBridge>(host_));
        engine_ = std::make_unique<te::Engine>(std::move(config));
        te::Services& services = te::Services::of(*engine_);
        auto n = std::make_unique<te::RecordingNotifications>();
        auto s = std::make_unique<te::RecordingSocial>();
        auto r = std::make_unique<te::FixedReachability>(
            te::NetworkReachability::ReachableViaLocalAreaNetwork);
        notifications = n.get();
        social = s.get();
        reachability = r.get();
        services.set_notifications(std::move(n));
        services.set_social(std::move(s));
        services.set_reachability(std::move(r));
    }

    te::ScopedMemoryLog log_;
    te::test::TempFolder data_;
    te::test::TempFolder content_;
    std::shared_ptr<host_test::FakeHost> host_;
    std::unique_ptr<te::Engine> engine_;
};

// The bridge object every front-end scene carries, so its messages reach the host.
inline const std::string kBridge =
    R"({"id": "bridge", "name": "Bridge", "components": [{"type": "SendMsgAndroidUtil"}]})";

// A scene of the given objects (JSON texts) plus the bridge.
inline std::string scene_of(const std::vector<std::string>& objects) {
    std::string json = R"({"objects": [)" + kBridge;
    for (const auto& o : objects)
        json += ", " + o;
    return json + "]}";
}

// A scene that only announces itself, for the places a screen leads to.
inline std::string marker_scene(const std::string& name) {
    return scene_of({R"({"id": "ads", "name": "Ads", "components": [{"type": "LoadSceneAds", )"
                     R"("sceneName": ")" +
                     name + R"("}]})"});
}

}  // namespace frontend_test
