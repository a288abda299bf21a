// tycoon-express: the game. Headless until the windowed front end exists.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "game/game_types.h"
#include "host/dev_host.h"
#include "host/host_bridge.h"
#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/java/java_bridge.h"

namespace {

struct Options {
    bool headless = false;
    std::optional<std::string> scene;
    int build_index = 0;
    std::optional<long> frames;
    float dt = 1.0f / 60.0f;
    std::string data_dir;
    std::string content_dir;
    std::string log_file;
    std::string host = "dev";
    double host_delay = 2.0;
};

void usage(std::FILE* out) {
    std::fputs(
        "usage: tycoon-express [--headless] [--scene NAME | --build-index N] [--frames N]\n"
        "                      [--dt SECONDS] [--data-dir DIR] [--content DIR] [--log-file FILE]\n"
        "                      [--host dev|java|none] [--host-delay SECONDS]\n",
        out);
}

bool parse_long(const std::string& s, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return end && *end == '\0';
}

bool parse_float(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end && *end == '\0';
}

// Returns an error text, or empty when the options are fine.
std::string parse(int argc, char** argv, Options& o) {
    bool have_index = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            return "help";
        } else if (a == "--scene") {
            if (!value(v) || v.empty()) return "--scene needs a scene name";
            o.scene = v;
        } else if (a == "--build-index") {
            long n = 0;
            if (!value(v) || !parse_long(v, n) || n < 0 || n > 1000000)
                return "--build-index needs a whole number >= 0";
            o.build_index = static_cast<int>(n);
            have_index = true;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v) || !parse_long(v, n) || n < 0)
                return "--frames needs a whole number >= 0";
            o.frames = n;
        } else if (a == "--dt") {
            float f = 0;
            if (!value(v) || !parse_float(v, f) || !(f > 0.0f) || f > 1.0f)
                return "--dt needs seconds in (0, 1]";
            o.dt = f;
        } else if (a == "--data-dir") {
            if (!value(v) || v.empty()) return "--data-dir needs a folder";
            o.data_dir = v;
        } else if (a == "--content") {
            if (!value(v) || v.empty()) return "--content needs a folder";
            o.content_dir = v;
        } else if (a == "--log-file") {
            if (!value(v) || v.empty()) return "--log-file needs a file";
            o.log_file = v;
        } else if (a == "--host") {
            if (!value(v) || (v != "dev" && v != "java" && v != "none"))
                return "--host needs dev, java or none";
            o.host = v;
        } else if (a == "--host-delay") {
            float f = 0;
            if (!value(v) || !parse_float(v, f) || f < 0.0f)
                return "--host-delay needs seconds >= 0 (0: never answer)";
            o.host_delay = f;
        } else {
            return "unknown argument '" + a + "'";
        }
    }
    if (o.scene && have_index) return "give --scene or --build-index, not both";
    return {};
}

std::string default_content_dir(const char* argv0) {
    if (const char* env = std::getenv("TYCOON_CONTENT_DIR"); env && *env) return env;
#ifdef TE_CONTENT_DIR
    (void)argv0;
    return TE_CONTENT_DIR;
#else
    (void)argv0;
    return "content";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (std::string err = parse(argc, argv, opt); !err.empty()) {
        if (err == "help") {
            usage(stdout);
            return 0;
        }
        std::fprintf(stderr, "tycoon-express: %s\n", err.c_str());
        usage(stderr);
        return 2;
    }
    if (!opt.log_file.empty()) {
        auto sink = std::make_shared<te::FileLogSink>(opt.log_file);
        if (!sink->ok()) {
            std::fprintf(stderr, "tycoon-express: cannot open log file %s\n", opt.log_file.c_str());
            return 2;
        }
        te::Log::add_sink(sink);
    }
    if (!opt.data_dir.empty()) te::set_data_dir(opt.data_dir);
    if (!opt.headless) {
        te::log_info("The windowed game is not built yet; running headless.");
        opt.headless = true;
    }

    // The host the game talks to: on desktop a development host that logs every message and
    // answers rewarded-video requests; "java" reaches a real helper class over JNI.
    if (opt.host == "dev") {
        DevHostConfig host;
        host.answer_delay = opt.host_delay;
        set_host_bridge(make_dev_host(host));
    } else if (opt.host == "java") {
        set_host_bridge(te::make_java_bridge({}));
    } else {
        set_host_bridge(te::make_no_java_bridge("started with --host none"));
    }

    register_game_types(te::Registry::global());
    te::EngineConfig config;
    config.content_dir = opt.content_dir.empty() ? default_content_dir(argv[0]) : opt.content_dir;
    config.headless = opt.headless;
    te::Engine engine(config);
    try {
        engine.build_list() = te::BuildList::load(config.content_dir);
        if (opt.scene)
            engine.load_scene_now(*opt.scene);
        else
            engine.load_scene_now(opt.build_index);
        te::log_info("Scene '" + engine.scene().name() + "' loaded.");
        const long frames = opt.frames.value_or(-1);
        for (long f = 0; (frames < 0 || f < frames) && !engine.quit_requested(); ++f)
            engine.step(opt.dt);
    } catch (const te::SceneError& e) {
        std::fprintf(stderr, "tycoon-express: %s\n", e.what());
        return 2;
    }
    te::log_info("Stopped after " + std::to_string(engine.time().frame()) + " frames.");
    set_host_bridge(nullptr);
    return 0;
}
