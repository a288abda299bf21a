#pragma once
// A headless engine over the shipped build list, every game type registered, no host and a
// data folder of its own: the base of the tests that walk every shipped scene.
#include <gtest/gtest.h>

#include "game/game_types.h"
#include "host/host_bridge.h"
#include "platform/core/core.h"
#include "support/temp_folder.h"

template <class Param>
class ShippedScenes : public ::testing::TestWithParam<Param> {
  protected:
    ShippedScenes() {
        te::Log::set_stderr_enabled(false);
        engine_.build_list() = te::BuildList::load(TE_TEST_CONTENT_DIR);
    }
    ~ShippedScenes() override { te::Log::set_stderr_enabled(true); }
    te::test::TempFolder data_;
    te::Engine engine_{te::EngineConfig{.content_dir = TE_TEST_CONTENT_DIR,
                                        .data_dir = data_.str(),
                                        .types = {register_game_types}}};
};
