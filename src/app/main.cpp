// tycoon-express: the game, in a window or headless.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/heap_count.h"
#include "app/options.h"
#include "app/session.h"
#include "game/content_check.h"
#include "game/game_types.h"
#include "host/dev_host.h"
#include "host/host_bridge.h"
#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/translations.h"
#include "platform/core/user_dirs.h"
#include "platform/java/java_bridge.h"
#include "platform/services/services.h"
#include "platform/services/settings.h"
#include "platform/web/page_host.h"
#ifdef TE_HAVE_WINDOW
#include "platform/render/renderer.h"
#include "platform/ui/ui_renderer.h"
#include "platform/ui/windowed_io.h"
#include "platform/window/game_loop.h"
#include "platform/window/graphics_choice.h"
#include "platform/window/package_passes.h"
#include "platform/window/window.h"
#endif
#include "state/game_manager.h"
#include "state/save_data.h"
#include "state/save_load.h"

namespace {

constexpr int kLogRunsKept = 5;

// --content wins, then TYCOON_CONTENT_DIR; an installed game's content lies at a fixed place
// from the program itself, and a program run from its build folder reads the source tree's.
std::string default_content_dir() {
    if (const char* env = std::getenv("TYCOON_CONTENT_DIR"); env && *env) return env;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed =
            (self.parent_path() / TE_CONTENT_FROM_PROGRAM).lexically_normal();
        if (std::filesystem::is_regular_file(installed / "build.json", ec)) return installed;
    }
    return TE_CONTENT_DIR;
}

// --level / --vehicle: what level and player selection would leave in the game state, with
// the progress loaded first as those screens do. --level alone opens the gameplay scene.
void choose_level(te::Engine& engine, app::Options& opt) {
    Velk_SaveLoad::InitializeProgress(engine);
    GameManager& game = GameManager::Instance(engine);
    const SaveData* progress = SaveData::Instance(engine).get();
    if (opt.level) {
        game.CurrentLevel = *opt.level;
        game.SessionStatus = 1;
        if (progress && *opt.level > progress->Level)
            te::log_info("Level " + std::to_string(*opt.level) +
                         " is not unlocked yet (highest unlocked: " +
                         std::to_string(progress->Level) + "); starting it anyway.");
        if (!opt.scene && !opt.build_index) opt.scene = "GamePlay";
    }
    if (opt.vehicle) game.CurrentPlayer = *opt.vehicle;
}

std::string replay_data_dir() {
    std::string dir = (std::filesystem::temp_directory_path() / "tycoon-replay-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) return "";
    te::log_info("Replay data folder: " + dir);
    return dir;
}

int run_content_check(te::Engine& engine) {
    const ContentReport report = check_content(engine, default_ui_font());
    for (const std::string& p : report.problems)
        std::fprintf(stderr, "tycoon-express: %s\n", p.c_str());
    if (!report.ok()) {
        std::fprintf(stderr, "tycoon-express: content check failed: %zu problem(s)\n",
                     report.problems.size());
        return 2;
    }
    std::printf("content ok: %d scenes, %d models, %d sounds, %d pictures\n", report.scenes,
                report.models, report.sounds, report.pictures);
    return 0;
}

#ifdef TE_HAVE_WINDOW
// --stats, windowed: what the drawing cost per frame, from the renderer's own counters; each
// render pass's share of the rendering time (the UI and the rest are what the passes leave).
void print_render_stats(te::Engine& engine, double render_seconds) {
    const te::Renderer* renderer = engine.find_system<te::Renderer>();
    if (!renderer) return;
    const te::Renderer::Totals& t = renderer->totals();
    const double n = t.frames > 0 ? static_cast<double>(t.frames) : 1.0;
    std::int64_t calls = 0, triangles = 0;
    double passes_ms = 0;
    for (const auto& p : t.passes) {
        calls += p.draw_calls;
        triangles += p.triangles;
        passes_ms += p.ms;
    }
    const te::UiRenderer* ui = engine.find_system<te::UiRenderer>();
    const std::int64_t ui_calls = ui ? ui->draw_calls() : 0,
                       ui_triangles = ui ? ui->triangles() : 0;
    fmt::print(
        "stats: graphics {}, {} rendered frames: per frame {:.1f} draw calls and {:.0f} "
        "triangles ({:.1f} and {:.0f} of them the UI's)\n",
        te::graphics_preset_name(renderer->graphics().preset), t.frames,
        static_cast<double>(calls + ui_calls) / n,
        static_cast<double>(triangles + ui_triangles) / n, static_cast<double>(ui_calls) / n,
        static_cast<double>(ui_triangles) / n);
    const double render_ms = render_seconds * 1e3;
    std::string shares;
    for (const auto& p : t.passes)
        shares += fmt::format(
            "{}{} {:.1f}% ({:.1f} calls, {:.0f} triangles)", shares.empty() ? "" : ", ", p.name,
            render_ms > 0 ? 100.0 * p.ms / render_ms : 0.0, static_cast<double>(p.draw_calls) / n,
            static_cast<double>(p.triangles) / n);
    shares +=
        fmt::format(", UI and the rest {:.1f}%",
                    render_ms > 0 ? 100.0 * std::max(0.0, render_ms - passes_ms) / render_ms : 0.0);
    fmt::print("stats: render passes by share of the rendering time: {}\n", shares);
}
#endif

// --stats: where the frames of the run went. Rendering is shown when there is a window.
void print_stats(te::Engine& engine, double wall) {
    const te::RunStats& s = engine.run_stats();
    const double game = engine.time().unscaled_now();
    fmt::print(
        "stats: {} frames, {} physics steps, {:.3f} s of game time in {:.3f} s wall time "
        "({:.1f} times real time)\n",
        s.frames, s.physics_steps, game, wall, wall > 0 ? game / wall : 0.0);
    const double n = s.frames > 0 ? static_cast<double>(s.frames) : 1.0;
    const bool windowed = !engine.config().headless;
    auto split = [windowed](const te::FrameCost& c, double per) {
        std::string text =
            fmt::format("logic {:.3f}, physics {:.3f}", c.logic * per, c.physics * per);
        if (windowed) text += fmt::format(", rendering {:.3f}", c.render * per);
        return text;
    };
    fmt::print("stats: frame cost mean {:.3f} ms ({}), worst {:.3f} ms ({})\n",
               s.sum.total() * 1e3 / n, split(s.sum, 1e3 / n), s.worst.total() * 1e3,
               split(s.worst, 1e3));
    // Inside the engine's frames on the main thread; a scene load is one frame's worth.
    const te::AllocationStats& a = s.allocations;
    if (a.counted) {
        const std::uint64_t median = a.median();
        fmt::print(
            "stats: heap allocations per frame: median {}{}, mean {:.1f}, most {}; {:.1f} % of "
            "frames without any\n",
            median, median >= 63 ? " or more" : "", static_cast<double>(a.sum) / n, a.most,
            100.0 * static_cast<double>(a.frames_with(0)) / n);
    } else {
        fmt::print("stats: heap allocations not counted in this build\n");
    }
#ifdef TE_HAVE_WINDOW
    if (windowed) print_render_stats(engine, s.sum.render);
#endif
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    app::Options opt;
    const app::ParseResult parsed = app::parse_options(argc, argv, opt);
    if (parsed.status == app::ParseResult::Status::help) {
        app::print_usage(stdout);
        return 0;
    }
    if (parsed.status == app::ParseResult::Status::version) {
        std::printf("tycoon-express %s\n", TE_VERSION);
        return 0;
    }
    if (parsed.status == app::ParseResult::Status::error) {
        std::fprintf(stderr, "tycoon-express: %s\n", parsed.error.c_str());
        app::print_usage(stderr);
        return 2;
    }
    std::shared_ptr<te::FileLogSink> log_file;
    if (!opt.log_file.empty()) {
        log_file = std::make_shared<te::FileLogSink>(opt.log_file);
        if (!log_file->ok()) {
            std::fprintf(stderr, "tycoon-express: cannot open log file %s\n", opt.log_file.c_str());
            return 2;
        }
        te::Log::add_sink(log_file);
    }
    // A log that was asked for and is cut short (a full disk) is a failed run.
    const auto log_failed = [&log_file, &opt] {
        if (!log_file || log_file->failure().empty()) return false;
        std::fprintf(stderr, "tycoon-express: the log file %s is incomplete: %s\n",
                     opt.log_file.c_str(), log_file->failure().c_str());
        return true;
    };
    std::optional<te::Recording> replay;
    if (!opt.replay_file.empty()) {
        std::string error;
        replay = app::prepare_replay(opt, error);
        if (!replay) {
            std::fprintf(stderr, "tycoon-express: %s\n", error.c_str());
            return 2;
        }
        // A replay saves what the recorded run saved; it must not touch a player's progress.
        if (opt.data_dir.empty()) opt.data_dir = replay_data_dir();
        // The host's answers come from the recording.
        opt.host_delay = 0;
    }
    // A player's windowed run keeps its log in the state folder, the last five runs' of them.
    if (!opt.headless) {
        auto sink = std::make_shared<te::FileLogSink>(
            te::rotate_logs(te::state_dir(), "log", kLogRunsKept));
        if (sink->ok()) te::Log::add_sink(sink);
    }
#ifndef TE_HAVE_WINDOW
    if (!opt.headless) {
        std::fprintf(stderr,
                     "tycoon-express: this build has no window (SDL2 or GLEW were missing); run "
                     "with --headless\n");
        return 2;
    }
#endif

    // The host the game talks to: on desktop a development host that logs every message and
    // answers rewarded-video requests; "java" reaches a real helper class over JNI.
    te::EngineConfig config;
    if (opt.host == "dev") {
        DevHostConfig host;
        host.answer_delay = opt.host_delay;
        config.host_link = make_host_link(make_dev_host(host));
    } else if (opt.host == "java") {
        config.host_link = make_host_link(te::make_java_bridge({}));
    } else if (opt.host == "page") {
        config.host_link = make_host_link(te::make_page_host_bridge());
    } else {
        config.host_link = make_host_link(te::make_no_java_bridge("started with --host none"));
    }

    config.types = {register_game_types};
    config.data_dir = opt.data_dir;  // the default folder when not named
    config.content_dir = opt.content_dir.empty() ? default_content_dir() : opt.content_dir;
    config.headless = opt.headless;
    te::log_info("Content folder: " + config.content_dir);
    if (app::heap_counting()) config.heap_allocations = &app::thread_heap_allocations;
    te::Engine engine(std::move(config));
    // The player's settings: always in a window; headless only from a folder named for it,
    // so tests and servers never take up what a player chose on this machine.
    te::SettingsStore& settings = te::SettingsStore::of(engine);
    settings.load(!opt.headless || te::config_dir_given(opt.config_dir)
                      ? te::settings_path(opt.config_dir)
                      : std::string());
    // --lang holds for this run, until the player picks another language in the panel.
    if (opt.lang) te::Translations::of(engine).set_language(*opt.lang);
    // The cockpit's parts follow the flying stick in every mode (the window's input binds the
    // same), so a headless run and its replay in a window move them alike.
    engine.input().bind_axis_keys("Mouse X", te::Key::Z, te::Key::X);
    engine.input().bind_axis_keys("Mouse Y", te::Key::A, te::Key::S);
    te::Services::of(engine).set_reachability(
        std::make_unique<te::SystemReachability>(opt.offline));
    if (opt.check_content) {
        const int checked = run_content_check(engine);
        return log_failed() && checked == 0 ? 2 : checked;
    }
#ifdef TE_HAVE_WINDOW
    std::unique_ptr<te::Window> window;
    if (!opt.headless) {
        te::WindowConfig wc;
        wc.width = opt.window_width;
        wc.height = opt.window_height;
        wc.fullscreen = opt.fullscreen || settings.get().fullscreen;
        wc.vsync = !opt.no_vsync;
        wc.gl_debug = opt.gl_debug;
        try {
            window = std::make_unique<te::Window>(wc);
        } catch (const te::WindowError& e) {
            std::fprintf(stderr, "tycoon-express: %s; run with --headless to play without one\n",
                         e.what());
            return 2;
        }
        // Before the first scene, so its models and textures are checked as it loads.
        te::Renderer& renderer = te::scene_renderer(engine);
        renderer.set_viewport(window->width(), window->height());
        te::apply_graphics_choice(
            engine, renderer,
            opt.graphics.empty() ? std::nullopt : te::graphics_preset_from_name(opt.graphics));
        // Each pass's time is measured only when it is to be printed: it waits for the GL.
        renderer.set_pass_timing(opt.stats);
        // UI drawing, sound and input devices on the window's context and event pump.
        // Escape and the pad's B are the Android back key: in a level they open and close the
        // pause panel; elsewhere only a button whose key is "Escape" takes them (the main
        // menu and level selection have none: the key does nothing there).
        te::start_windowed_io(engine, {.back_ops = {"PauseGame", "ResumeGame"}});
        window->add_event_listener(
            [&engine](const SDL_Event& e) { te::handle_windowed_event(engine, e); });
    }
#endif
    app::Session session(engine, opt);
    try {
        engine.build_list() = te::BuildList::load(engine.config().content_dir);
        if (opt.level || opt.vehicle) choose_level(engine, opt);
        if (replay || !opt.record_file.empty()) Velk_SaveLoad::InitializeProgress(engine);
        std::string error;
        if (!session.begin(std::move(replay), error)) {
            std::fprintf(stderr, "tycoon-express: %s\n", error.c_str());
            return 2;
        }
        if (opt.scene)
            engine.load_scene_now(*opt.scene);
        else
            engine.load_scene_now(opt.build_index.value_or(0));
    } catch (const te::SceneError& e) {
        // Only the first scene ends the game; a later load that fails is logged and the game
        // goes on in the scene it has.
        std::fprintf(stderr, "tycoon-express: %s\n", e.what());
        return 2;
    }
    te::log_info("Scene '" + engine.scene().name() + "' loaded.");
    const auto started = std::chrono::steady_clock::now();
    // The run's end, once its frames are over (in the browser, from the page's frame loop).
    auto finish = [&engine, &opt, &log_failed, started](int status) {
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
        te::log_info("Stopped after " + std::to_string(engine.time().frame()) + " frames.");
        if (opt.stats) print_stats(engine, wall.count());
        if (log_failed() && status == 0) status = 2;
        return status;
    };
#ifdef TE_HAVE_WINDOW
    if (window) {
        te::GameLoopOptions loop;
        loop.frames = session.frames_to_run();
        // A screenshot is of the last frame: the first one, unless the autopilot or a replay
        // decides when the run ends.
        if (!opt.screenshot.empty() && !loop.frames && !session.autopilot()) loop.frames = 1;
        loop.fixed_dt = opt.dt;
        loop.screenshot = opt.screenshot;
        loop.print_frame_times = opt.frame_times;
        // Full screen follows the setting when the panel changes it (F11 still toggles).
        loop.before_frame = [&engine, &session, &settings, &window,
                             shown_fullscreen = settings.get().fullscreen](int width,
                                                                           int height) mutable {
            if (settings.get().fullscreen != shown_fullscreen) {
                shown_fullscreen = settings.get().fullscreen;
                window->set_fullscreen(shown_fullscreen);
            }
            if (auto* ui = engine.find_system<te::UiRenderer>()) ui->set_viewport(width, height);
            session.before_frame();
        };
        if (session.frame_dt()) loop.frame_dt = [&session] { return *session.frame_dt(); };
        loop.after_step = [&session] { return session.after_frame(); };
        loop.finished = [&session, &opt, &window, &finish](int status) {
            const int ended = session.finish();
            if (status == 0) status = ended;
            if (opt.gl_debug)
                te::log_info("GL debug output: " + std::to_string(window->gl_error_count()) +
                             " errors");
            return finish(status);
        };
        return te::run_game_loop(engine, *window, std::move(loop));
    }
#endif
    return finish(session.run());
}
