#include <gtest/gtest.h>
#include <utility>

#include "game/game_types.h"
#include "host/dev_host.h"
#include "host/host_bridge.h"
#include "support/engine_test.h"
#include "support/temp_folder.h"

namespace {

// Every scene of the build list loads with the game's types and runs a few seconds without
// an error in the log. The scenes talk to the host as the desktop game does.
TEST(ShippedContent, EverySceneLoadsAndRuns) {
    te::Log::set_stderr_enabled(false);
    te::ScopedMemoryLog log;
    te::test::TempFolder data;
    te::EngineConfig config{TE_TEST_CONTENT_DIR};
    config.types = {register_game_types};
    config.data_dir = data.str();
    config.host_link = make_host_link(make_dev_host());
    te::Engine engine(std::move(config));
    engine.build_list() = te::BuildList::load(TE_TEST_CONTENT_DIR);
    ASSERT_GT(engine.build_list().size(), 0u);
    for (int i = 0; i < static_cast<int>(engine.build_list().size()); ++i) {
        SCOPED_TRACE(engine.build_list().at(i)->name);
        ASSERT_NO_THROW(engine.load_scene_now(i));
        EXPECT_EQ(engine.scene().build_index(), i);
        engine.run_for(3.0);
        for (const auto& e : log->entries())
            EXPECT_NE(e.level, te::LogLevel::error) << e.text;
        log->clear();
    }
    te::Log::set_stderr_enabled(true);
}

}  // namespace
