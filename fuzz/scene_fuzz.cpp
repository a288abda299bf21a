// Fuzz target: the scene loader with every game type registered, on any scene file text; a
// scene that loads runs a few frames, with a scratch data folder for whatever it saves.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_file.h"
#include "game/game_types.h"
#include "platform/core/core.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        te::Log::set_stderr_enabled(false);
        return true;
    }();
    (void)ready;
    static const te::Registry types({register_game_types});
    const std::string text(reinterpret_cast<const char*>(data), size);
    te::EngineConfig config;
    config.registry = &types;
    config.data_dir = fuzz::scratch_folder();  // what a scene saves stays out of the player's
    te::Engine engine(std::move(config));
    try {
        engine.load_scene_text("Fuzz", text, "fuzz.json");
    } catch (const te::SceneError&) {
        return 0;  // refused with a message: what a broken file should get
    }
    for (int i = 0; i < 3; ++i)
        engine.step(1.0f / 60.0f);
    return 0;
}
