#pragma once
// Puts the UI, sound and input devices of a windowed game in place, behind the engine's
// seams: the mixer (silent, logged once, without a sound device), SDL's keyboard, mouse, touch
// and controllers, and UI drawing in the current GL context. The window's event pump then
// hands every SDL event to handle_windowed_event().
#include <string>
#include <vector>

#include "platform/core/engine.h"

union SDL_Event;

namespace te {

struct WindowedIoOptions {
    // The game's pause and back commands, pressed by Escape and the pad's B when no shown
    // button has Escape for its key.
    std::vector<std::string> back_ops;
    bool sound = true;
};

// Call once the GL context is current. Returns false when UI drawing could not start (logged);
// sound and input work either way.
bool start_windowed_io(Engine& engine, const WindowedIoOptions& options);
void handle_windowed_event(Engine& engine, const SDL_Event& event);

}  // namespace te
