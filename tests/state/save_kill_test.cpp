// A process that is killed while it saves: the next load has the last completed save or the
// one that was in flight, never less. The child saves in a loop and is killed with SIGKILL at
// a random moment; some rounds first break the main file, so the child dies while restoring
// from the backup or just after.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_file.h"
#include "state/save_load.h"
#include "support/temp_folder.h"

namespace {

int level_on_disk_after_load(te::Engine& engine) {
    SaveData::Instance(engine) = std::make_unique<SaveData>();
    Velk_SaveLoad::LoadProgress(engine);
    return SaveData::Instance(engine)->Level;
}

// In the child: optionally the load that restores from the backup, then saves of ever higher
// levels, each reported on `done` once it has returned. Never returns.
[[noreturn]] void save_forever(te::Engine& engine, int done, bool restore_first) {
    const std::int32_t started = 0;
    if (::write(done, &started, sizeof started) != sizeof started) ::_exit(3);
    if (restore_first) Velk_SaveLoad::LoadProgress(engine);
    SaveData& progress = *SaveData::Instance(engine);
    for (std::int32_t level = progress.Level + 1;; ++level) {
        progress.Level = level;
        Velk_SaveLoad::SaveProgress(engine);
        if (::write(done, &level, sizeof level) != sizeof level) ::_exit(3);
    }
}

// Memory-backed when the system has such a folder: a sync there costs nothing, so the kills
// land in the middle of saves rather than in waits for the disk.
std::filesystem::path fast_folder() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

TEST(SaveKill, NoKillLosesTheLastCompletedSave) {
    te::test::TempFolder dir(fast_folder());
    te::ScopedMemoryLog quiet;
    te::Log::set_stderr_enabled(false);
    // The child a round forks goes on with the parent's engine, as the game would.
    te::Engine engine(te::EngineConfig{.data_dir = dir.str()});
    const std::string path = Velk_SaveLoad::GetSavePath(engine);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Kills in the restore rounds come early, while the restore itself runs.
    std::uniform_int_distribution<int> delay_us(0, 1000);
    std::uniform_int_distribution<int> restore_delay_us(0, 150);

    int loaded = level_on_disk_after_load(engine);
    constexpr int kRounds = 240;
    int restores = 0;
    int in_flight_kept = 0;  // loads that found the save the kill interrupted
    int during_restore = 0;  // restore rounds killed before a save of their own completed
    for (int round = 0; round < kRounds; ++round) {
        // Every fourth round the main file is broken first: the backup holds the last good
        // record, which is all the child's load can find.
        const bool restore = round % 4 == 3;
        int baseline = loaded;
        if (restore) {
            baseline = read_save_file(path + ".bak").data.Level;
            ASSERT_GE(baseline, 1);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << "broken";
            ++restores;
        }

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            save_forever(engine, fds[1], restore);
        }
        ::close(fds[1]);
        // From the child's first sign of life, so the moment falls inside its work, not its
        // start-up; spun rather than slept, as sleeps are coarser than a restore.
        std::int32_t level = -1;
        ASSERT_EQ(::read(fds[0], &level, sizeof level), sizeof level);
        const auto kill_at =
            std::chrono::steady_clock::now() +
            std::chrono::microseconds(restore ? restore_delay_us(random) : delay_us(random));
        while (std::chrono::steady_clock::now() < kill_at) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;

        int last_done = baseline;
        while (::read(fds[0], &level, sizeof level) == sizeof level)
            last_done = level;
        ::close(fds[0]);

        loaded = level_on_disk_after_load(engine);
        in_flight_kept += loaded == last_done + 1;
        during_restore += restore && last_done == baseline;
        ASSERT_TRUE(loaded == last_done || loaded == last_done + 1)
            << "round " << round << (restore ? " (restore)" : "") << ": loaded level " << loaded
            << ", last completed save " << last_done;
        // The load left a readable main file behind for the next round.
        ASSERT_EQ(read_save_file(path).data.Level, loaded) << "round " << round;
    }
    EXPECT_EQ(restores, kRounds / 4);
    std::printf("%d kills, %d during or right after a restore; %d loads found the save in flight\n",
                kRounds, during_restore, in_flight_kept);
    te::Log::set_stderr_enabled(true);
}

}  // namespace
