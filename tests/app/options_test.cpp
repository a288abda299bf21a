/*
 * Checks how command-line words become an app::Options, driving app::parse_options through one
 * local helper and calling the two number readers directly. Accepted input is judged by its status
 * and the fields it filled, refused input by its status or error text. Since that text is
 * compared, rewording a message in the parser means changing it here too. Where fields are read
 * after a parse that must succeed, the status is asserted first, so a refusal ends the test
 * instead of causing a string of misleading field failures.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts a program name in slot 0, as main would receive it, so the words in args start at index 1.
// The pointers borrow from the strings in args and are good for this call, even when the caller
// passes a temporary list.
app::ParseResult parse(const std::vector<std::string>& args, app::Options& o) {
    std::vector<const char*> argv{"tycoon-express"};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    return app::parse_options(static_cast<int>(argv.size()), argv.data(), o);
}

TEST(Options, DefaultsAndEveryOptionRead) {
    app::Options o;
    auto r =
        parse({"--headless", "--scene", "Sample", "--frames", "30", "--dt", "0.02", "--data-dir",
               "d", "--content", "c", "--log-file", "l", "--host", "none", "--host-delay", "0"},
              o);
    ASSERT_EQ(r.status, app::ParseResult::Status::run) << r.error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "Sample");
    EXPECT_EQ(o.frames, 30);
    // dt is optional: value_or(0) turns a missing value into a failed comparison instead of a read
    // of an empty optional.
    EXPECT_FLOAT_EQ(o.dt.value_or(0), 0.02f);
    EXPECT_EQ(o.data_dir, "d");
    EXPECT_EQ(o.content_dir, "c");
    EXPECT_EQ(o.log_file, "l");
    EXPECT_EQ(o.host, "none");
    EXPECT_EQ(o.host_delay, 0.0);

    // --build-index gets its own Options because it is refused together with --scene. The short
    // command line also shows what stays at its default when not given: no frame limit value, and
    // "dev" as the host.
    app::Options d;
    ASSERT_EQ(parse({"--build-index", "3"}, d).status, app::ParseResult::Status::run);
    EXPECT_EQ(d.build_index, 3);
    EXPECT_FALSE(d.frames);
    EXPECT_EQ(d.host, "dev");
}

TEST(Options, SettingsFolderAndLanguage) {
    app::Options o;
    ASSERT_EQ(parse({"--config-dir", "cfg", "--lang", "en"}, o).status,
              app::ParseResult::Status::run);
    EXPECT_EQ(o.config_dir, "cfg");
    EXPECT_EQ(o.lang, "en");
    app::Options d;
    EXPECT_FALSE(d.lang);  // the settings decide
    EXPECT_EQ(parse({"--lang", "fr"}, d).error, "--lang needs zh or en (got 'fr')");
}

TEST(Options, LevelVehicleAndContentCheck) {
    app::Options o;
    auto r = parse({"--level", "8", "--vehicle", "1", "--check-content"}, o);
    ASSERT_EQ(r.status, app::ParseResult::Status::run) << r.error;
    EXPECT_EQ(o.level, 8);
    EXPECT_EQ(o.vehicle, 1);
    EXPECT_TRUE(o.check_content);
    // Zero, a negative number, a fraction and a word must all fail the same way, with the rejected
    // text quoted back as it was typed.
    for (const char* bad : {"0", "-1", "1.5", "eight"}) {
        app::Options b;
        EXPECT_EQ(parse({"--level", bad}, b).error,
                  "--level needs a level number >= 1 (got '" + std::string(bad) + "')");
    }
    app::Options v;
    EXPECT_EQ(parse({"--vehicle", "-1"}, v).status, app::ParseResult::Status::error);
}

TEST(Options, HelpAndConflicts) {
    app::Options o;
    // The valid --frames before it does not turn this into a run: the status is still help.
    EXPECT_EQ(parse({"--frames", "1", "-h"}, o).status, app::ParseResult::Status::help);
    EXPECT_EQ(parse({"--help"}, o).status, app::ParseResult::Status::help);
    EXPECT_EQ(parse({"--version"}, o).status, app::ParseResult::Status::version);
    app::Options c;
    // Index 0 is the telling value: the conflict depends on the option having been given, not on
    // its number being non-zero.
    auto r = parse({"--scene", "A", "--build-index", "0"}, c);
    EXPECT_EQ(r.status, app::ParseResult::Status::error);
    EXPECT_EQ(r.error, "give --scene or --build-index, not both");
}

TEST(Options, GraphicsPresetByName) {
    for (const char* name : {"low", "medium", "high"}) {
        app::Options o;
        ASSERT_EQ(parse({"--graphics", name}, o).status, app::ParseResult::Status::run);
        EXPECT_EQ(o.graphics, name);
    }
    app::Options unset;
    ASSERT_EQ(parse({}, unset).status, app::ParseResult::Status::run);
    EXPECT_TRUE(unset.graphics.empty()) << "the settings' choice, not a preset";
}

// Options only a window serves do nothing headless, so they are refused there, in either order.
TEST(Options, WindowOnlyOptionsAreRefusedHeadless) {
    // The first word of each inner list is the option and a second one, if there, its value;
    // option[0] is therefore the name the error must start with.
    const std::vector<std::vector<std::string>> window_only = {
        {"--window", "640x480"}, {"--fullscreen"},  {"--no-vsync"},       {"--screenshot", "s.png"},
        {"--gl-debug"},          {"--frame-times"}, {"--graphics", "low"}};
    for (const auto& option : window_only) {
        std::vector<std::string> after = {"--headless"};
        after.insert(after.end(), option.begin(), option.end());
        std::vector<std::string> before = option;
        before.push_back("--headless");
        for (const auto& args : {after, before}) {
            app::Options o;
            auto r = parse(args, o);
            EXPECT_EQ(r.status, app::ParseResult::Status::error) << option[0];
            EXPECT_EQ(r.error, option[0] + " needs the window: leave out --headless");
        }
        // The same words without --headless must be accepted, which shows that the refusal above
        // came from the combination and not from a bad value.
        app::Options windowed;
        EXPECT_EQ(parse(option, windowed).status, app::ParseResult::Status::run) << option[0];
    }
    // One window option stands before --headless and one after it; the error must name the one
    // that comes first on the command line.
    app::Options first;
    EXPECT_EQ(parse({"--no-vsync", "--headless", "--gl-debug"}, first).error,
              "--no-vsync needs the window: leave out --headless")
        << "the first of several is named";
}

TEST(Options, AutopilotModesNeedTheAutopilot) {
    app::Options o;
    auto r = parse({"--autopilot", "--autopilot-levels", "2", "--autopilot-lose", "3"}, o);
    ASSERT_EQ(r.status, app::ParseResult::Status::run) << r.error;
    EXPECT_EQ(o.autopilot_levels, 2);
    EXPECT_EQ(o.autopilot_lose, 3);
    // Pairs of arguments and the whole message expected. A value that is absent gives the bare
    // message, while a wrong one adds what was read, as in "(got '0')".
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--autopilot-lose", "1"}, "--autopilot-levels and --autopilot-lose need --autopilot"},
        {{"--autopilot", "--autopilot-lose"}, "--autopilot-lose needs an objective number >= 1"},
        {{"--autopilot", "--autopilot-lose", "0"},
         "--autopilot-lose needs an objective number >= 1 (got '0')"},
        {{"--autopilot-levels", "1"}, "--autopilot-levels and --autopilot-lose need --autopilot"},
        {{"--autopilot", "--autopilot-levels", "0"},
         "--autopilot-levels needs a number of levels >= 1 (got '0')"},
        {{"--autopilot", "--replay", "r"},
         "--autopilot plays by itself; a replay plays its recording"},
    };
    for (const auto& [args, message] : refused) {
        app::Options b;
        EXPECT_EQ(parse(args, b).error, message) << args[0];
    }
}

// Values that a loose reader (strtol/strtof) took and that must be refused with the option's
// own message.
TEST(Options, RefusesEveryValueThatIsNotWholeInRangeAndFinite) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Several numbers sit just where a careless conversion would slip: 4294967296 is 2^32 and
    // would become 0 if cut to 32 bits, 1000001 is one past the largest build index taken, the
    // long --frames value exceeds 64 bits, and 1e400 exceeds a double. The last case has a valid
    // preset, so it must fail for --headless instead.
    const std::vector<Case> cases = {
        {{"--frames", "99999999999999999999999"}, "--frames needs a whole number >= 0"},
        {{"--frames", " 5"}, "--frames needs a whole number >= 0"},
        {{"--frames", "5 "}, "--frames needs a whole number >= 0"},
        {{"--frames", "+5"}, "--frames needs a whole number >= 0"},
        {{"--frames", "0x10"}, "--frames needs a whole number >= 0"},
        {{"--frames", "-1"}, "--frames needs a whole number >= 0"},
        {{"--frames", "1e3"}, "--frames needs a whole number >= 0"},
        {{"--frames", ""}, "--frames needs a whole number >= 0"},
        {{"--frames"}, "--frames needs a whole number >= 0"},
        {{"--build-index", "4294967296"}, "--build-index needs a whole number >= 0"},
        {{"--build-index", "1000001"}, "--build-index needs a whole number >= 0"},
        {{"--host-delay", "nan"}, "--host-delay needs seconds >= 0"},
        {{"--host-delay", "inf"}, "--host-delay needs seconds >= 0"},
        {{"--host-delay", "-inf"}, "--host-delay needs seconds >= 0"},
        {{"--host-delay", "1e400"}, "--host-delay needs seconds >= 0"},
        {{"--host-delay", "-0.5"}, "--host-delay needs seconds >= 0"},
        {{"--host-delay", " 2"}, "--host-delay needs seconds >= 0"},
        {{"--dt", "0x1p-4"}, "--dt needs seconds in (0, 1]"},
        {{"--dt", "nan"}, "--dt needs seconds in (0, 1]"},
        {{"--dt", "0"}, "--dt needs seconds in (0, 1]"},
        {{"--dt", "1e-50"}, "--dt needs seconds in (0, 1]"},  // zero once it is a float
        {{"--dt", "1.5"}, "--dt needs seconds in (0, 1]"},
        {{"--dt", "0.1s"}, "--dt needs seconds in (0, 1]"},
        {{"--host", "android"}, "--host needs dev, java, page or none"},
        {{"--scene", ""}, "--scene needs a scene name"},
        {{"--fly"}, "unknown argument '--fly'"},
        {{"--graphics", "ultra"}, "--graphics needs low, medium or high"},
        {{"--graphics", "Low"}, "--graphics needs low, medium or high"},
        {{"--graphics"}, "--graphics needs low, medium or high"},
        {{"--headless", "--graphics", "low"}, "--graphics needs the window: leave out --headless"},
    };
    for (const Case& c : cases) {
        app::Options o;
        auto r = parse(c.args, o);
        // Brackets make spaces and empty words visible in a failure: the arguments "--frames" and
        // " 5" are shown as [--frames][ 5].
        std::string shown;
        for (const auto& a : c.args)
            shown += "[" + a + "]";
        EXPECT_EQ(r.status, app::ParseResult::Status::error) << shown;
        // rfind with position 0 can match only at the start, so this is a prefix test. It lets the
        // table leave out whatever the parser adds after the message, such as the quoted value.
        EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << shown << " -> " << r.error;
    }
}

TEST(Options, BoundaryValuesAreTaken) {
    app::Options o;
    // The accepted side of the limits: the largest signed 64-bit number, the closed upper end of
    // the (0, 1] range for --dt, a huge but finite delay, and the build index one below the
    // refused 1000001.
    ASSERT_EQ(parse({"--frames", "9223372036854775807", "--dt", "1", "--host-delay", "1e300",
                     "--build-index", "1000000"},
                    o)
                  .status,
              app::ParseResult::Status::run);
    EXPECT_EQ(o.frames, 9223372036854775807L);
    EXPECT_EQ(o.dt, 1.0f);
    EXPECT_EQ(o.host_delay, 1e300);
    EXPECT_EQ(o.build_index, 1000000);
}

TEST(Options, StrictNumberReaders) {
    // The bounds are the caller's, so -12 passes within -100 to 100 and 101 does not; a lone sign
    // has no digits and gives no value.
    EXPECT_EQ(app::parse_whole("-12", -100, 100), -12);
    EXPECT_FALSE(app::parse_whole("-", -100, 100));
    EXPECT_FALSE(app::parse_whole("101", -100, 100));
    // A missing leading zero and an exponent are fine, but the whole text must be the number: a
    // trailing newline is refused, and so is a spelled-out infinity.
    EXPECT_EQ(app::parse_finite(".5"), 0.5);
    EXPECT_EQ(app::parse_finite("-2e3"), -2000.0);
    EXPECT_FALSE(app::parse_finite("infinity"));
    EXPECT_FALSE(app::parse_finite("1.0\n"));
}

}  // namespace
