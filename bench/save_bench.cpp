// A save of progress against the least any durable replacement of a file costs: one write,
// one sync, one rename (and the folder's sync), of the same bytes in the same folder.
//   build/bench/te_benchmarks --benchmark_filter=Save
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_file.h"
#include "state/save_load.h"

namespace {

std::string bench_folder() {
    const auto dir = std::filesystem::temp_directory_path() / "te-save-bench";
    std::filesystem::create_directories(dir);
    return dir.string();
}

void BM_SaveProgress(benchmark::State& state) {
    te::Log::set_stderr_enabled(false);
    te::Engine engine(te::EngineConfig{.data_dir = bench_folder()});
    SaveData::Instance(engine) = std::make_unique<SaveData>();
    Velk_SaveLoad::SaveProgress(
        engine);  // a good file to keep as the backup from the first save on
    int level = 1;
    for (auto _ : state) {
        SaveData::Instance(engine)->Level = ++level;
        Velk_SaveLoad::SaveProgress(engine);
    }
}
BENCHMARK(BM_SaveProgress)->Unit(benchmark::kMicrosecond);

void BM_BareWriteSyncRename(benchmark::State& state) {
    const std::string path = bench_folder() + "/bare.gd";
    const std::string tmp = path + ".tmp";
    SaveData data;
    for (auto _ : state) {
        data.Level += 1;
        const std::vector<std::uint8_t> bytes = encode_save_data(data);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
            state.SkipWithError("write failed");
            break;
        }
        const int dir = ::open(bench_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);
    }
}
BENCHMARK(BM_BareWriteSyncRename)->Unit(benchmark::kMicrosecond);

}  // namespace
