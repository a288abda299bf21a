/*
 * Turns the command line into an Options record, driven by one table that holds each option's
 * name, usage text, error message and a function that checks and stores its value. Small builder
 * functions make the table's entries, and two strict number parsers serve those that take numbers.
 * parse_options walks the arguments through the table and then refuses combinations that
 * contradict each other. apply_option sets a single option by name with the same checks and
 * messages, and print_usage lays out the usage text from the same entries.
 */
#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <system_error>
#include <type_traits>
#include <vector>

namespace app {

// The whole text must be the number: "12x" stops at the x, so ptr is not end and it is refused.
// from_chars skips no spaces and takes no leading plus, and a number too large for long long comes
// back as an error, not a wrapped value.
std::optional<long long> parse_whole(std::string_view text, long long min, long long max) {
    long long n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n, 10);
    if (text.empty() || ec != std::errc{} || ptr != end || n < min || n > max) return std::nullopt;
    return n;
}

// As strict as parse_whole about leftovers. "1e3" gives 1000, while "0x10" stops after the 0 and
// is refused. from_chars also reads "inf" and "nan", which is why the result is tested for being
// finite.
std::optional<double> parse_finite(std::string_view text) {
    double d = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, d, std::chars_format::general);
    if (text.empty() || ec != std::errc{} || ptr != end || !std::isfinite(d)) return std::nullopt;
    return d;
}

namespace {

// One command-line option. `apply` stores the value and returns false when it is refused.
struct Option {
    // Compared whole and exactly, so "--level=3" is unknown; the value has to be the next
    // argument. The views own nothing and must point at text that outlives the table, as string
    // literals do.
    std::string_view name;
    std::string_view usage;    // its part of the usage text; empty: shown with another option
    std::string_view problem;  // the message when its value is missing or refused
    // When false, parse_options calls apply with an empty view and ignores its result, so such an
    // apply must not refuse.
    bool takes_value = true;
    std::function<bool(Options&, std::string_view)> apply;
};

// Gives the number type inside a field, with or without std::optional, so that limits and casts
// use int rather than optional<int>, for which numeric_limits has no useful values.
template <class T>
struct value_of {
    using type = T;
};
template <class T>
struct value_of<std::optional<T>> {
    using type = T;
};

// Has no problem text because it takes no value and cannot be refused.
Option flag(std::string_view name, std::string_view usage, bool Options::*field) {
    return {name, usage, {}, false, [field](Options& o, std::string_view) {
                o.*field = true;
                return true;
            }};
}

// A non-empty text.
template <class Field>
Option text(std::string_view name, std::string_view usage, std::string_view problem,
            Field Options::*field) {
    return {name, usage, problem, true, [field](Options& o, std::string_view v) {
                if (v.empty()) return false;
                o.*field = std::string(v);
                return true;
            }};
}

// Copies the allowed words into a vector because an initializer_list's array is gone once the
// table entry is built, while the lambda runs later. The match is exact, so "ZH" is refused where
// "zh" is allowed.
template <class Field>
Option choice(std::string_view name, std::string_view usage, std::string_view problem,
              std::initializer_list<std::string_view> allowed, Field Options::*field) {
    return {
        name, usage, problem, true,
        [field, allowed = std::vector<std::string_view>(allowed)](Options& o, std::string_view v) {
            for (std::string_view a : allowed) {
                if (v == a) {
                    o.*field = std::string(v);
                    return true;
                }
            }
            return false;
        }};
}

// A whole number in [min, max], also within the field's own type.
template <class Field>
Option whole(std::string_view name, std::string_view usage, std::string_view problem, long long min,
             long long max, Field Options::*field) {
    using T = typename value_of<Field>::type;
    static_assert(std::is_integral_v<T>);
    // Narrowing the range here is what keeps the cast in the lambda from losing digits: with a
    // 32-bit int field, a max of LLONG_MAX becomes 2147483647, and 3000000000 is refused instead
    // of wrapping.
    min = std::max<long long>(min, std::numeric_limits<T>::min());
    max = std::min<long long>(max, std::numeric_limits<T>::max());
    return {name, usage, problem, true, [field, min, max](Options& o, std::string_view v) {
                auto n = parse_whole(v, min, max);
                if (!n) return false;
                o.*field = static_cast<T>(*n);
                return true;
            }};
}

// A finite number in [lo, hi], or (lo, hi] with `lo_open`; checked after narrowing to the
// field's type, so a value that rounds to zero in a float is refused like zero.
template <class Field>
Option real(std::string_view name, std::string_view usage, std::string_view problem, double lo,
            bool lo_open, double hi, Field Options::*field) {
    using T = typename value_of<Field>::type;
    static_assert(std::is_floating_point_v<T>);
    return {name, usage, problem, true, [=](Options& o, std::string_view v) {
                auto d = parse_finite(v);
                if (!d) return false;
                const T t = static_cast<T>(*d);
                // Narrowing can also push a finite double out of range: 1e300 becomes infinity in
                // a float, hence the second finite test. With lo_open and a lower bound of 0, a
                // value of 0 is refused; without it, 0 passes.
                if (!std::isfinite(t) || (lo_open ? !(t > lo) : !(t >= lo)) || !(t <= hi))
                    return false;
                o.*field = t;
                return true;
            }};
}

// An upper bound for real() that turns away no finite number.
constexpr double kForever = std::numeric_limits<double>::max();

// Every option of the game, in the order the usage text shows them. A new option is a field in
// Options and one line here (flag, text, choice, whole or real; or an Option with its own apply).
const std::vector<Option>& option_table() {
    // Built on the first call and never changed afterwards, so the pointers find_option hands out
    // stay valid.
    static const std::vector<Option> table = {
        flag("--headless", "[--headless]", &Options::headless),
        text("--scene", "[--scene NAME | --build-index N]", "--scene needs a scene name",
             &Options::scene),
        whole("--build-index", "", "--build-index needs a whole number >= 0", 0, 1000000,
              &Options::build_index),
        whole("--frames", "[--frames N]", "--frames needs a whole number >= 0", 0, LLONG_MAX,
              &Options::frames),
        real("--dt", "[--dt SECONDS]", "--dt needs seconds in (0, 1]", 0.0, true, 1.0,
             &Options::dt),
        text("--data-dir", "[--data-dir DIR]", "--data-dir needs a folder", &Options::data_dir),
        text("--config-dir", "[--config-dir DIR]", "--config-dir needs a folder",
             &Options::config_dir),
        choice("--lang", "[--lang zh|en]", "--lang needs zh or en", {"zh", "en"}, &Options::lang),
        text("--content", "[--content DIR]", "--content needs a folder", &Options::content_dir),
        text("--log-file", "[--log-file FILE]", "--log-file needs a file", &Options::log_file),
        choice("--host", "[--host dev|java|page|none]", "--host needs dev, java, page or none",
               {"dev", "java", "page", "none"}, &Options::host),
        real("--host-delay", "[--host-delay SECONDS]",
             "--host-delay needs seconds >= 0 (0: never answer)", 0.0, false, kForever,
             &Options::host_delay),
        whole("--level", "[--level N]", "--level needs a level number >= 1", 1, 1000,
              &Options::level),
        whole("--vehicle", "[--vehicle N]", "--vehicle needs a vehicle number >= 0", 0, 1000,
              &Options::vehicle),
        flag("--check-content", "[--check-content]", &Options::check_content),
        flag("--offline", "[--offline]", &Options::offline),
        {"--window", "[--window WxH]",
         "--window needs WIDTHxHEIGHT, each 64 to 16384, e.g. 1280x720", true,
         [](Options& o, std::string_view v) {
             // Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" leaves
             // "720x2" for the height, which parse_whole refuses. Both halves are checked before
             // either is stored, so a refused size leaves the old one whole.
             const size_t x = v.find('x');
             if (x == std::string_view::npos) return false;
             auto w = parse_whole(v.substr(0, x), 64, 16384);
             auto h = parse_whole(v.substr(x + 1), 64, 16384);
             if (!w || !h) return false;
             o.window_width = static_cast<int>(*w);
             o.window_height = static_cast<int>(*h);
             return true;
         }},
        flag("--fullscreen", "[--fullscreen]", &Options::fullscreen),
        flag("--no-vsync", "[--no-vsync]", &Options::no_vsync),
        text("--screenshot", "[--screenshot FILE]", "--screenshot needs a file",
             &Options::screenshot),
        flag("--gl-debug", "[--gl-debug]", &Options::gl_debug),
        choice("--graphics", "[--graphics low|medium|high]", "--graphics needs low, medium or high",
               {"low", "medium", "high"}, &Options::graphics),
        flag("--frame-times", "[--frame-times]", &Options::frame_times),
        text("--record", "[--record FILE | --replay FILE]", "--record needs a file",
             &Options::record_file),
        text("--replay", "", "--replay needs a file", &Options::replay_file),
        flag("--autopilot", "[--autopilot [--autopilot-levels N] [--autopilot-lose OBJECTIVE]]",
             &Options::autopilot),
        whole("--autopilot-levels", "", "--autopilot-levels needs a number of levels >= 1", 1, 1000,
              &Options::autopilot_levels),
        whole("--autopilot-lose", "", "--autopilot-lose needs an objective number >= 1", 1, 1000,
              &Options::autopilot_lose),
        flag("--stats", "[--stats]", &Options::stats),
    };
    return table;
}

// Options that only a window can serve; with --headless they would do nothing, so they are
// refused.
constexpr std::string_view kWindowOnly[] = {"--window",     "--fullscreen", "--no-vsync",
                                            "--screenshot", "--gl-debug",   "--frame-times",
                                            "--graphics"};

// Returns null for an unknown name. --help and --version are not in the table; parse_options
// handles them before it looks here.
const Option* find_option(std::string_view name) {
    for (const Option& o : option_table())
        if (o.name == name) return &o;
    return nullptr;
}

}  // namespace

// Works from left to right and stops at the first problem, so on an error the fields set by
// earlier arguments remain in out. An option given twice keeps its last value. Help or version
// ends the parse at once, before later arguments are looked at, but a mistake to the left of it is
// reported first.
ParseResult parse_options(int argc, const char* const* argv, Options& out) {
    using Status = ParseResult::Status;
    std::string_view window_only;  // the first one given
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") return {Status::help, {}};
        if (a == "--version") return {Status::version, {}};
        const Option* opt = find_option(a);
        if (!opt) return {Status::error, "unknown argument '" + std::string(a) + "'"};
        if (window_only.empty() &&
            std::find(std::begin(kWindowOnly), std::end(kWindowOnly), a) != std::end(kWindowOnly))
            window_only = opt->name;
        if (!opt->takes_value) {
            opt->apply(out, {});
            continue;
        }
        // The next argument is the value whatever it looks like: "--scene --stats" asks for a
        // scene called "--stats". Only the end of the command line counts as a missing value.
        if (i + 1 >= argc) return {Status::error, std::string(opt->problem)};
        const std::string_view v = argv[++i];
        if (!opt->apply(out, v))
            return {Status::error, std::string(opt->problem) + " (got '" + std::string(v) + "')"};
    }
    // The checks between options wait until all arguments are read, so the order in which they
    // were given does not matter.
    if (out.scene && out.build_index)
        return {Status::error, "give --scene or --build-index, not both"};
    if (out.headless && !window_only.empty())
        return {Status::error,
                std::string(window_only) + " needs the window: leave out --headless"};
    if (!out.record_file.empty() && !out.replay_file.empty())
        return {Status::error, "give --record or --replay, not both"};
    // Both options accept only 1 or more, so a value that was given always tests true here.
    if (!out.autopilot && (out.autopilot_levels || out.autopilot_lose))
        return {Status::error, "--autopilot-levels and --autopilot-lose need --autopilot"};
    if (out.autopilot && !out.replay_file.empty())
        return {Status::error, "--autopilot plays by itself; a replay plays its recording"};
    return {};
}

// Returns nothing on success and the message on failure. It skips the checks between options that
// parse_options makes at its end, so the caller answers for combinations. It also does not look at
// takes_value: a flag is set whatever value comes with it.
std::optional<std::string> apply_option(Options& out, std::string_view name,
                                        std::string_view value) {
    const Option* opt = find_option(name);
    if (!opt) return "unknown argument '" + std::string(name) + "'";
    if (opt->apply(out, value)) return std::nullopt;
    return std::string(opt->problem) + " (got '" + std::string(value) + "')";
}

// Fills lines up to 92 columns, breaking only between options, and indents the following lines by
// the 22 characters of the lead so that they line up under the first option.
void print_usage(std::FILE* out) {
    constexpr std::string_view lead = "usage: tycoon-express ";
    constexpr std::size_t width = 92;
    std::string text(lead);
    std::size_t line_start = 0;
    bool first = true;
    for (const Option& o : option_table()) {
        if (o.usage.empty()) continue;
        // The 1 is the space before the next part: at 80 columns a part of 11 still fits, making
        // 92, and one of 12 starts a new line. The first part follows the lead directly, which
        // already ends in a space.
        if (!first && text.size() - line_start + 1 + o.usage.size() > width) {
            text += '\n';
            // Taken after the newline and before the indent, so the indent counts towards the
            // width.
            line_start = text.size();
            text.append(lead.size(), ' ');
        } else if (!first) {
            text += ' ';
        }
        text += o.usage;
        first = false;
    }
    text += '\n';
    std::fputs(text.c_str(), out);
}

}  // namespace app
