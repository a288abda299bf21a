#pragma once
// A headless engine per test, with a memory log and the core types registered (or the types
// the fixture names: each engine builds its own table).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/core.h"

namespace te::test {

class EngineTest : public ::testing::Test {
  protected:
    explicit EngineTest(EngineConfig config = {}) {
        Log::set_stderr_enabled(false);
        engine_ = std::make_unique<Engine>(std::move(config));
    }
    // A configuration whose engine knows the types `types` register.
    static EngineConfig with_types(std::vector<TypeRegistration> types, EngineConfig config = {}) {
        config.types = std::move(types);
        return config;
    }
    // A fresh engine in place of the one before (which goes first, with its host link).
    void restart(EngineConfig config) {
        engine_.reset();
        engine_ = std::make_unique<Engine>(std::move(config));
    }
    ~EngineTest() override { Log::set_stderr_enabled(true); }

    Engine& engine() { return *engine_; }
    Scene& scene() { return engine_->scene(); }
    MemoryLogSink& log() { return log_.sink(); }

    // Loads a scene from JSON text; `name` becomes the active scene's name.
    void load(const std::string& json, const std::string& name = "Test") {
        engine_->load_scene_text(name, json, name + ".json");
    }
    // The loader's message for a broken scene file "Broken.json" ("" when it loads).
    std::string error_of(const std::string& json) {
        try {
            load(json, "Broken");
        } catch (const SceneError& e) {
            return e.what();
        }
        return "";
    }
    void frames(int n, float dt = 1.0f / 60.0f) { engine_->run_frames(n, dt); }
    // Runs frames until `seconds` of game time have passed.
    void run_for(double seconds, float dt = 1.0f / 60.0f) { engine_->run_for(seconds, dt); }
    SceneObject& find(const std::string& name) {
        SceneObject* o = scene().find(name, true);
        if (!o) throw std::runtime_error("no object named " + name);
        return *o;
    }

  private:
    ScopedMemoryLog log_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace te::test
