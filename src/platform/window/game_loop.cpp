#include "platform/window/game_loop.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/user_dirs.h"
#include "platform/render/renderer.h"
#include "platform/window/package_passes.h"
#include "platform/window/window.h"

namespace te {

namespace {
using Clock = std::chrono::steady_clock;
double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}
}  // namespace

int run_game_loop(Engine& engine, Window& window, const GameLoopOptions& options) {
    Renderer& renderer = scene_renderer(engine);
    // Game time keeps pace with the wall clock up to a limit; a long stall (a debugger, a
    // dragged window, a machine too slow) slows the game instead of bursting it forward.
    FramePace pace;
    Clock::time_point last = Clock::now();
    float dt = options.fixed_dt.value_or(1.0f / 60.0f);
    for (long frame = 0; !options.frames || frame < *options.frames; ++frame) {
        const Clock::time_point start = Clock::now();
        if (frame > 0 && !options.fixed_dt)
            dt = pace.frame_time(std::chrono::duration<double>(start - last).count());
        last = start;
        if (!window.pump_events() || engine.quit_requested()) break;
        renderer.set_viewport(window.width(), window.height());
        if (options.before_frame) options.before_frame(window.width(), window.height());
        engine.step(options.frame_dt ? options.frame_dt() : dt);
        const Clock::time_point stepped = Clock::now();

        const bool stop = options.after_step && !options.after_step();
        const bool last_frame = stop || (options.frames && frame + 1 == *options.frames);
        if (last_frame && !options.screenshot.empty()) {
            std::string error;
            if (!write_png(options.screenshot, window.read_pixels(), error)) {
                std::fprintf(stderr, "tycoon-express: screenshot: %s\n", error.c_str());
                return 2;
            }
            log_info("Screenshot written to " + options.screenshot);
        }
        if (last_frame && options.capture) *options.capture = window.read_pixels();
        if (window.take_screenshot_request()) {
            const std::string path = screenshot_path();
            std::string error;
            if (write_png(path, window.read_pixels(), error))
                log_info("Screenshot written to " + path);
            else
                log_warning("screenshot: " + error);
        }
        window.present();
        const Clock::time_point presented = Clock::now();

        FrameTiming timing;
        timing.frame = engine.time().frame();
        timing.render_ms = renderer.last_render_ms();
        timing.update_ms = ms_between(start, stepped) - timing.render_ms;
        timing.present_ms = ms_between(stepped, presented);
        timing.total_ms = ms_between(start, presented);
        if (options.print_frame_times)
            std::printf("frame %lld total %.3f update %.3f render %.3f present %.3f\n",
                        static_cast<long long>(timing.frame), timing.total_ms, timing.update_ms,
                        timing.render_ms, timing.present_ms);
        window.report_frame(timing);
        if (stop || engine.quit_requested()) break;
    }
    return 0;
}

}  // namespace te
