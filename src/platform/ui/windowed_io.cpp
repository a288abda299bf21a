/*
 * Opens the sound, input and UI drawing systems in turn; only the last one's result reaches the
 * caller.
 */
#include "platform/ui/windowed_io.h"

#include "platform/audio/mixer_audio.h"
#include "platform/core/ui_input.h"
#include "platform/input/sdl_input.h"
#include "platform/ui/ui_renderer.h"

namespace te {

bool start_windowed_io(Engine& engine, const WindowedIoOptions& options) {
    if (options.sound) engine.system<MixerSystem>().open();
    engine.system<UiInput>().back_ops = options.back_ops;
    engine.system<SdlInput>().open();
    return engine.system<UiRenderer>().open();
}

void handle_windowed_event(Engine& engine, const SDL_Event& event) {
    // Without an SdlInput in the engine the event is dropped.
    if (auto* input = engine.find_system<SdlInput>()) input->handle(event);
}

}  // namespace te
