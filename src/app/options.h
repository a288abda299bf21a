// The game's command line: one table of options (options.cpp), strict number reading.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct Options {
    bool headless = false;
    std::optional<std::string> scene;
    std::optional<int> build_index;
    std::optional<long> frames;
    std::optional<float> dt;  // headless: 1/60 when not given; windowed: the measured time
    int window_width = 1280;
    int window_height = 720;
    bool fullscreen = false;
    bool no_vsync = false;
    bool gl_debug = false;
    bool frame_times = false;
    std::string graphics;  // low, medium or high; empty: the settings' choice
    std::string screenshot;
    std::string data_dir;
    std::string content_dir;
    std::string config_dir;           // the settings' folder (default: the XDG config home's)
    std::optional<std::string> lang;  // "zh" or "en" for this run, over the settings
    std::string log_file;
    std::string host = "dev";
    double host_delay = 2.0;
    std::optional<int> level;             // start the gameplay scene at this level
    std::optional<int> vehicle;           // GameManager.CurrentPlayer, from 0
    bool check_content = false;           // load every scene and asset, report, exit
    bool offline = false;                 // no internet, whatever the system says
    std::string record_file;              // write every input read, frame by frame
    bool autopilot = false;               // play with the autopilot's inputs
    std::optional<int> autopilot_levels;  // stop after this many levels completed
    std::optional<int> autopilot_lose;    // lose on the way to this objective, revive, play on
    std::string replay_file;              // play a recording's inputs instead of the devices
    bool stats = false;                   // print frames, steps and frame costs at exit
};

struct ParseResult {
    enum class Status { run, help, version, error };
    Status status = Status::run;
    std::string error;  // the message for Status::error
};

// Reads argv[1..argc) into `out`. Every option is known, every value is whole and in range.
ParseResult parse_options(int argc, const char* const* argv, Options& out);

// One option with its value, checked as on the command line: nullopt when taken, else the
// message (an unknown option, a missing or refused value).
std::optional<std::string> apply_option(Options& out, std::string_view name,
                                        std::string_view value);

// The usage text, built from the option table.
void print_usage(std::FILE* out);

// A whole number written in decimal digits, optionally with a leading '-', and nothing else
// (no spaces, no '+', no hex), within [min, max].
std::optional<long long> parse_whole(std::string_view text, long long min, long long max);

// A finite decimal number (no spaces, no hex, no inf or nan), with nothing after it.
std::optional<double> parse_finite(std::string_view text);

}  // namespace app
