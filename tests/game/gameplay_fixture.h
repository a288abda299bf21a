/*
 * Gives each test one engine, built in the constructor, and helpers to reach into its current
 * scene. A test calls start(), or loads a scene itself, before it looks anything up. Loading again
 * replaces the scene, so references taken earlier must be fetched anew.
 */
#pragma once
// The shipped gameplay scene in a headless engine with every game type registered, the
// development host and a progress folder of its own.
#include <gtest/gtest.h>
#include <utility>

#include <memory>
#include <stdexcept>
#include <string>

#include "game/game_types.h"
#include "host/dev_host.h"
#include "host/host_bridge.h"
#include "level/velk_game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "state/game_manager.h"
#include "support/temp_folder.h"

class GamePlayFixture : public ::testing::Test {
  protected:
    GamePlayFixture() {
        te::Log::set_stderr_enabled(false);
        te::EngineConfig config{TE_TEST_CONTENT_DIR};
        config.types = {register_game_types};
        config.data_dir = data_.str();
        config.host_link = make_host_link(make_dev_host());
        engine_ = std::make_unique<te::Engine>(std::move(config));
        engine_->build_list() = te::BuildList::load(TE_TEST_CONTENT_DIR);
    }
    // The engine goes first, while its data folder still exists and stderr is still off.
    ~GamePlayFixture() override {
        engine_.reset();
        te::Log::set_stderr_enabled(true);
    }
    // Levels count from 1. The choices are set before the load so the scene starts with them; no
    // frame has run on return.
    void start(int level) {
        GameManager::Instance(engine()).CurrentLevel = level;
        GameManager::Instance(engine()).CurrentPlayer = 0;
        engine_->load_scene_now("GamePlay");
    }
    te::Engine& engine() { return *engine_; }
    te::Scene& scene() { return engine_->scene(); }
    // Finds inactive objects too, and throws on an unknown name.
    te::SceneObject& named(const std::string& name) {
        te::SceneObject* o = scene().find(name, true);
        if (!o) throw std::runtime_error("no object named " + name);
        return *o;
    }
    Velk_GameController& gc() { return *scene().first_component<Velk_GameController>(); }

    te::test::TempFolder data_;
    te::ScopedMemoryLog log_;
    std::unique_ptr<te::Engine> engine_;
};
