// Fuzz target: a recording given to --replay. Read and checked as the game does, start options
// included; a recording that is taken is then replayed into a small scene for up to 30 frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/session.h"
#include "fuzz_file.h"
#include "game/game_types.h"
#include "platform/core/core.h"
#include "platform/core/recording.h"

namespace {

constexpr const char* kScene = R"({"objects": [
  {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}]},
  {"id": "ok", "name": "okBtn", "parent": "canvas", "components": [{"type": "Button"}]},
  {"id": "sl", "name": "Throttle", "parent": "canvas", "components": [{"type": "Slider"}]}
]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        te::Log::set_stderr_enabled(false);
        return true;
    }();
    (void)ready;
    static const te::Registry types({register_game_types});
    app::Options opt;
    opt.replay_file = fuzz::put_file("run.jsonl", data, size);
    std::string error;
    std::optional<te::Recording> rec = app::prepare_replay(opt, error);
    if (!rec) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (!error.empty()) std::abort();
    // What was taken is within the command line's own ranges.
    if ((opt.level && (*opt.level < 1 || *opt.level > 1000)) ||
        (opt.vehicle && (*opt.vehicle < 0 || *opt.vehicle > 1000)) ||
        (opt.build_index && *opt.build_index < 0) || rec->end_frame > te::kMaxRecordingFrame ||
        (opt.dt && !(*opt.dt >= 0 && *opt.dt <= 1)))
        std::abort();

    te::EngineConfig config;
    config.registry = &types;
    config.data_dir = fuzz::scratch_folder();  // what a scene saves stays out of the player's
    te::Engine engine(std::move(config));
    engine.load_scene_text("Fuzz", kScene, "fuzz.json");
    auto& replay = engine.system<te::InputReplayer>();
    replay.start(std::move(*rec));
    for (int f = 0; f < 30 && !replay.done(); ++f)
        engine.step(replay.next_dt());
    return 0;
}
