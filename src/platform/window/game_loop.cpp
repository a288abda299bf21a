#include "platform/window/game_loop.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/graphics_context.h"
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

namespace {

// One frame at a time, so the desktop's loop and the browser's frame callback run the same.
class FrameRunner {
  public:
    FrameRunner(Engine& engine, Window& window, GameLoopOptions options)
        : engine_(engine),
          window_(window),
          renderer_(scene_renderer(engine)),
          options_(std::move(options)),
          last_(Clock::now()),
          dt_(options_.fixed_dt.value_or(1.0f / 60.0f)) {
#ifndef __EMSCRIPTEN__  // the browser shows the canvas as the frame callback returns
        defer_present_ = window.software_gl();
#endif
    }
    // A swap still held back is done now: the last frame is shown, and no callback to this
    // runner stays behind in the engine (also when a frame throws).
    ~FrameRunner() {
        engine_.state<DeferredPresent>().run();
    }
    FrameRunner(const FrameRunner&) = delete;
    FrameRunner& operator=(const FrameRunner&) = delete;

    // False once the loop is over; status() then holds its result.
    bool frame() {
        if (options_.frames && frame_ >= *options_.frames) return false;
        const Clock::time_point start = Clock::now();
        if (frame_ > 0 && !options_.fixed_dt)
            dt_ = pace_.frame_time(std::chrono::duration<double>(start - last_).count());
        last_ = start;
        if (!window_.pump_events() || engine_.quit_requested()) return false;
        renderer_.set_viewport(window_.width(), window_.height());
        if (options_.before_frame) options_.before_frame(window_.width(), window_.height());
        engine_.step(options_.frame_dt ? options_.frame_dt() : dt_);
        const Clock::time_point stepped = Clock::now();

        const bool stop = options_.after_step && !options_.after_step();
        const bool last_frame = stop || (options_.frames && frame_ + 1 == *options_.frames);
        if (last_frame && !options_.screenshot.empty()) {
            std::string error;
            if (!write_png(options_.screenshot, window_.read_pixels(), error)) {
                std::fprintf(stderr, "tycoon-express: screenshot: %s\n", error.c_str());
                status_ = 2;
                return false;
            }
            log_info("Screenshot written to " + options_.screenshot);
        }
        if (last_frame && options_.capture) *options_.capture = window_.read_pixels();
        if (window_.take_screenshot_request()) {
            const std::string path = screenshot_path(engine_.data_dir());
            std::string error;
            if (write_png(path, window_.read_pixels(), error))
                log_info("Screenshot written to " + path);
            else
                log_warning("screenshot: " + error);
        }
        // Timed passes wait for the GL each: a swap held back would be timed with the first
        // pass of the next frame.
        if (defer_present_ && !renderer_.pass_timing()) {
            // Software GL waits in the swap until this frame is rasterized; the next frame's
            // update and 3D view are worked out meanwhile, and the swap is made just before
            // that frame first draws into the window.
            window_.flush();
            engine_.state<DeferredPresent>().pending = [this] { window_.present(); };
        } else {
            window_.present();
        }
        const Clock::time_point presented = Clock::now();

        FrameTiming timing;
        timing.frame = engine_.time().frame();
        timing.render_ms = renderer_.last_render_ms();
        timing.update_ms = ms_between(start, stepped) - timing.render_ms;
        timing.present_ms = ms_between(stepped, presented);
        timing.total_ms = ms_between(start, presented);
        if (options_.print_frame_times)
            std::printf("frame %lld total %.3f update %.3f render %.3f present %.3f\n",
                        static_cast<long long>(timing.frame), timing.total_ms, timing.update_ms,
                        timing.render_ms, timing.present_ms);
        window_.report_frame(timing);
        ++frame_;
        return !(stop || engine_.quit_requested());
    }

    int finish() {
        engine_.state<DeferredPresent>().run();
        return options_.finished ? options_.finished(status_) : status_;
    }

  private:
    Engine& engine_;
    Window& window_;
    Renderer& renderer_;
    GameLoopOptions options_;
    // Game time keeps pace with the wall clock up to a limit; a long stall (a debugger, a
    // dragged window, a machine too slow) slows the game instead of bursting it forward.
    FramePace pace_;
    Clock::time_point last_;
    float dt_;
    long frame_ = 0;
    int status_ = 0;
    bool defer_present_ = false;
};

}  // namespace

int run_game_loop(Engine& engine, Window& window, GameLoopOptions options) {
    auto runner = std::make_unique<FrameRunner>(engine, window, std::move(options));
#ifdef __EMSCRIPTEN__
    // The browser draws when it calls back, once per display frame. The runner lives as long
    // as the page; at the loop's end the program exits with the run's status.
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* r = static_cast<FrameRunner*>(arg);
            bool more = false;
            try {
                more = r->frame();
            } catch (const std::exception& e) {
                log_error(std::string("frame loop stopped: ") + e.what());
                r->finish();
                emscripten_cancel_main_loop();
                emscripten_force_exit(2);
                return;
            }
            if (more) return;
            emscripten_cancel_main_loop();
            const int status = r->finish();
            emscripten_force_exit(status);
        },
        runner.release(), 0, 1);
    return 0;  // not reached: the call above does not return
#else
    while (runner->frame()) {
    }
    return runner->finish();
#endif
}

}  // namespace te
