#pragma once
// The windowed frame loop: events, one engine frame (which draws through the renderer),
// screenshot, present. Rendering follows the display (vsync); physics keeps its fixed steps
// inside Engine::step and the renderer interpolates moving bodies between them.
#include <functional>
#include <optional>
#include <string>

namespace te {

class Engine;
class Window;
struct Image8;

struct GameLoopOptions {
    std::optional<long> frames;      // stop after this many frames
    std::optional<float> fixed_dt;   // a fixed frame time instead of the measured one
    std::string screenshot;          // written after the last frame, then the loop ends
    bool print_frame_times = false;  // one line per frame on stdout: the benchmark script's feed
    Image8* capture = nullptr;       // receives the last frame's pixels (tests)
    // Before every frame, with the drawable's size: other drawing systems follow resizes.
    std::function<void(int width, int height)> before_frame;
    // Each frame's time, when something else decides it (a replay's recorded steps).
    std::function<float()> frame_dt;
    // After each frame's step: false makes it the last frame (its screenshot is taken).
    std::function<bool()> after_step;
    // Once the loop has ended, with its status; what it returns is the run's exit status.
    std::function<int(int status)> finished;
};

// Runs until the window closes, the game quits or the frame count is reached, then calls
// `finished`. The status is 0, or 2 when the screenshot could not be written. SceneError
// passes through. On desktop the call returns the exit status. In the browser the page's
// frame callback drives the loop: the call never returns, the objects it was given must live
// on, and the program exits with the status once the loop ends.
int run_game_loop(Engine& engine, Window& window, GameLoopOptions options);

}  // namespace te
