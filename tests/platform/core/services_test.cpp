/*
 * Checks the engine's services by observing their effects: which data folder wins, what file reads
 * and writes leave on disk, when input and phases take effect, and what happens as engines are
 * destroyed. The frame tests record strings from hooks and systems into one list, advance the
 * engine, then compare the list with the exact expected order. Much of the state touched here
 * belongs to the whole process (environment variables, the file-size limit, the log switch,
 * g_notes), so a test must set, clear or restore it at the right point.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "support/engine_test.h"

namespace te {
namespace {

// Each step adds a stronger source while the weaker ones stay set, so a match proves precedence
// and not just that the source works.
TEST(DataFolder, OptionBeatsEnvironmentBeatsXdg) {
    const std::string base = ::testing::TempDir() + "/data_folder_test";
    setenv("XDG_DATA_HOME", (base + "/xdg").c_str(), 1);
    // This variable outranks XDG_DATA_HOME, so a value inherited from the shell would spoil the
    // first expectation.
    unsetenv("TYCOON_DATA_DIR");
    EXPECT_EQ(Engine().data_dir(), base + "/xdg/" + product_name());
    setenv("TYCOON_DATA_DIR", (base + "/env").c_str(), 1);
    EXPECT_EQ(Engine().data_dir(), base + "/env");
    const Engine named(EngineConfig{.data_dir = base + "/opt"});
    EXPECT_EQ(named.data_dir(), base + "/opt");
    EXPECT_EQ(named.data_path("SavedGame.gd"), base + "/opt/SavedGame.gd");
    EXPECT_TRUE(std::filesystem::is_directory(base + "/opt"));  // made on demand
    unsetenv("TYCOON_DATA_DIR");
}

// The default folder from the environment, each source joined by the platform's rule.
TEST(DataFolder, TheDefaultComesFromTheEnvironment) {
    const char* old_home = std::getenv("HOME");
    // A copy is needed because the later setenv calls on HOME may invalidate the text getenv
    // pointed to.
    const std::string saved_home = old_home ? old_home : "";
    struct Case {
        const char* what;
        // An empty string stands for an unset variable.
        std::string env, xdg, home;
        std::string dir;
    };
    const std::string& product = product_name();
    const std::vector<Case> cases = {
        {"the environment", "/data/env", "/data/xdg", "/home/a", "/data/env"},
        {"the XDG home", "", "/data/xdg", "/home/a", "/data/xdg/" + product},
        {"the XDG home ending in a slash", "", "/data/xdg/", "/home/a", "/data/xdg/" + product},
        {"the home folder", "", "", "/home/a", "/home/a/.local/share/" + product},
        {"the home folder ending in a slash", "", "", "/home/a/",
         "/home/a/.local/share/" + product},
        {"no home folder", "", "", "", "./.local/share/" + product},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the variable for an empty value, so rows with "" test its absence and not a
        // variable set to nothing.
        const auto put = [](const char* name, const std::string& value) {
            if (value.empty())
                unsetenv(name);
            else
                setenv(name, value.c_str(), 1);
        };
        // All three are written for every row, so no value leaks in from the row before.
        put("TYCOON_DATA_DIR", c.env);
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(default_data_dir(), c.dir);
    }
    unsetenv("TYCOON_DATA_DIR");
    unsetenv("XDG_DATA_HOME");
    // Only the null test of old_home is still valid here; it tells a HOME that was unset from one
    // that was empty.
    if (old_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    const std::string dir = ::testing::TempDir() + "/atomic_test";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/f.bin";
    // Three bytes are followed by one: writing over the old file without shortening it would leave
    // {9, 2, 3}.
    ASSERT_TRUE(write_file_atomic(path, {1, 2, 3}));
    ASSERT_TRUE(write_file_atomic(path, {9}));
    EXPECT_EQ(*read_file(path), std::vector<std::uint8_t>{9});
    EXPECT_FALSE(file_exists(path + ".tmp"));
    std::string error;
    // The parent folder does not exist, so the write has to fail and fill in the reason.
    EXPECT_FALSE(write_file_atomic(dir + "/no/such/folder/f", {1}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(delete_file(path));
    EXPECT_FALSE(file_exists(path));
    // Deleting a file that is already gone reports false, and reading it gives an empty optional.
    EXPECT_FALSE(delete_file(path));
    EXPECT_FALSE(read_file(path).has_value());
}

// The one reading path: regular files only, bounded, and never a wait on a FIFO.
TEST(Files, ReadsRegularFilesWithinTheLimitOnly) {
    const std::string dir = ::testing::TempDir() + "/read_regular_test";
    // Leftovers of an earlier run would make mkfifo and create_symlink fail, as both refuse an
    // existing name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/folder");
    ASSERT_TRUE(write_file_atomic(dir + "/ten", std::vector<std::uint8_t>(10, 7)));
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
    // of failing it.
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    // Reading this device never reaches an end, so it has to be refused by its type.
    std::filesystem::create_symlink("/dev/zero", dir + "/zero");
    std::filesystem::create_symlink(dir + "/ten", dir + "/link");

    using Failure = FileContents::Failure;
    // The limit is inclusive: 10 bytes pass at 10 and fail at 9. Links are followed, so "link"
    // reads its target and "zero" is judged as the device behind it. "absent" is missing, while
    // "ten/below" is unreadable because a regular file stands where a folder is needed.
    const struct {
        std::string name;
        std::size_t limit;
        Failure failure;
        const char* reason;
    } cases[] = {
        {"ten", 10, Failure::none, ""},
        {"link", 10, Failure::none, ""},
        {"ten", 9, Failure::too_large, "file is 10 bytes, more than the limit of 9"},
        {"absent", 10, Failure::missing, "cannot open: No such file or directory"},
        {"ten/below", 10, Failure::unreadable, "cannot open: Not a directory"},
        {"folder", 10, Failure::not_regular, "not a regular file (a directory)"},
        {"fifo", 10, Failure::not_regular, "not a regular file (a FIFO)"},
        {"zero", 10, Failure::not_regular, "not a regular file (a character device)"},
    };
    for (const auto& c : cases) {
        const FileContents r = read_regular_file(dir + "/" + c.name, c.limit);
        EXPECT_EQ(r.failure, c.failure) << c.name;
        EXPECT_EQ(r.error, c.reason) << c.name;
        // A refused file yields no bytes at all: "ten" with a limit of 9 gives 0, not the first 9.
        EXPECT_EQ(r.bytes.size(), r.ok() ? 10u : 0u) << c.name;
    }
    std::string error;
    // The text reader refuses the FIFO with the same reason, passed out through its error
    // argument.
    EXPECT_FALSE(read_text_file(dir + "/fifo", &error));
    EXPECT_EQ(error, "not a regular file (a FIFO)");
    EXPECT_EQ(read_text_file(dir + "/ten"), std::string(10, '\7'));
}

// The write replaces the name, not what the name points to: the link becomes a regular file and
// its target keeps {1}.
TEST(Files, AtomicWriteReplacesASymlinkAndSurvivesASizeLimit) {
    const std::string dir = ::testing::TempDir() + "/atomic_link_test";
    // The entry count at the end relies on the folder starting empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(write_file_atomic(dir + "/victim", {1}));
    std::filesystem::create_symlink(dir + "/victim", dir + "/f");
    ASSERT_TRUE(write_file_atomic(dir + "/f", {2, 3}));
    EXPECT_FALSE(std::filesystem::is_symlink(dir + "/f"));
    EXPECT_EQ(*read_file(dir + "/f"), (std::vector<std::uint8_t>{2, 3}));
    EXPECT_EQ(*read_file(dir + "/victim"), std::vector<std::uint8_t>{1});

    // Past the file-size limit the write fails (SIGXFSZ ignored), and nothing is left over.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Copying the old limits keeps the hard limit unchanged, so the soft one can be raised again
    // afterwards without privileges.
    rlimit low = old;
    // Four bytes is far below the 100 written next, so the write must break off partway.
    low.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &low);
    std::string error;
    // The result is kept and checked only after the limit is restored, since the limit applies to
    // every file the process writes, test output included.
    const bool ok = write_file_atomic(dir + "/f", std::vector<std::uint8_t>(100, 9), &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "write failed: File too large");
    EXPECT_EQ(*read_file(dir + "/f"), (std::vector<std::uint8_t>{2, 3}));
    // The two entries are "victim" and "f"; a leftover temporary under whatever name would make
    // three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              2);
}

// The upper bound is exclusive: random_range(3, 6) yields 3, 4 or 5.
TEST(Random, SeededRangeIsRepeatableAndInRange) {
    random_seed(7);
    std::vector<int> a;
    for (int i = 0; i < 50; ++i)
        a.push_back(random_range(3, 6));
    // Seeding again with the same number restarts the sequence, so the next 50 draws must equal
    // the first 50.
    random_seed(7);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(random_range(3, 6), a[static_cast<size_t>(i)]);
    for (int v : a) {
        EXPECT_GE(v, 3);
        EXPECT_LT(v, 6);
    }
    // An empty range gives its lower bound.
    EXPECT_EQ(random_range(5, 5), 5);
}

// Adds nothing to the fixture; it only gives these tests a suite name. The frame-order test uses
// it too.
class InputTest : public test::EngineTest {};

// Key changes wait for the next frame. From there pressed lasts one frame, while held stays until
// a frame has taken in the key_up.
TEST_F(InputTest, PressedOnlyInTheFrameTheKeyWentDown) {
    engine().input().key_down(Key::Alpha9);
    EXPECT_FALSE(engine().input().held(Key::Alpha9));  // takes effect next frame
    frames(1);
    EXPECT_TRUE(engine().input().pressed(Key::Alpha9));
    EXPECT_TRUE(engine().input().held(Key::Alpha9));
    frames(1);
    EXPECT_FALSE(engine().input().pressed(Key::Alpha9));
    EXPECT_TRUE(engine().input().held(Key::Alpha9));
    engine().input().key_up(Key::Alpha9);
    frames(1);
    EXPECT_TRUE(engine().input().released(Key::Alpha9));
    EXPECT_FALSE(engine().input().held(Key::Alpha9));
    // An axis needs no frame to take effect. Its value is limited, so 3.0 reads back as 1.0, and
    // an unknown name reads 0.
    engine().input().set_axis("Mouse X", 3.0f);
    EXPECT_FLOAT_EQ(engine().input().axis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(engine().input().axis("Unknown"), 0.0f);
}

TEST_F(InputTest, AnAxisReaderFollowsItsAxisItsNameAndItsInput) {
    te::Input& in = engine().input();
    te::AxisReader reader;
    // The same string object is reassigned below, so its address stays while its text changes; a
    // reader that compared addresses alone would return the wrong axis.
    std::string name = "Steer";
    EXPECT_FLOAT_EQ(reader.read(in, name), 0.0f);  // never set: 0, and looked up once only
    // The reader has already looked for this axis in vain, and must still notice that it now
    // exists.
    in.set_axis("Steer", 0.25f);
    EXPECT_FLOAT_EQ(reader.read(in, name), 0.25f);
    EXPECT_FLOAT_EQ(in.axis("Steer"), 0.25f);
    in.set_axis("Throttle", -2.0f);
    name = "Throttle";  // another name: that axis
    EXPECT_FLOAT_EQ(reader.read(in, name), -1.0f);
    name = "Steer";
    EXPECT_FLOAT_EQ(reader.read(in, name), 0.25f);

    // Another input: its own value.
    te::Input other;
    other.set_axis("Steer", 0.5f);
    EXPECT_FLOAT_EQ(reader.read(other, name), 0.5f);
    // Going back to the first input must give 0.25 again, not the 0.5 just read from the other
    // one.
    EXPECT_FLOAT_EQ(reader.read(in, name), 0.25f);

    // Keys bound to an axis before it was first set follow it once it is.
    in.bind_axis_keys("Pedal", Key::Z, Key::X);
    // The axis is still unset, so the binding holds no key yet.
    frames(1);
    EXPECT_FALSE(in.held(Key::X));
    // A positive value holds the second key, X, and a negative one the first, Z. The change
    // reaches the keys only with the next frame.
    in.set_axis("Pedal", 0.9f);
    frames(1);
    EXPECT_TRUE(in.held(Key::X));
    in.set_axis("Pedal", -0.9f);
    frames(1);
    EXPECT_FALSE(in.held(Key::X));
    EXPECT_TRUE(in.held(Key::Z));
}

// The frame order: physics steps, then frames, then routines, then late frames.
class Recorder : public Component {
  public:
    std::vector<std::string> log;
    void on_physics_step() override { log.push_back("physics " + dt()); }
    void on_frame() override { log.push_back("frame " + dt()); }
    void on_late_frame() override { log.push_back("late"); }
    // to_string writes six decimals, so 0.02 becomes "0.020000" and is cut to "0.020". The delta
    // depends on the hook asking: the fixed step in physics, the whole frame time in on_frame.
    std::string dt() const { return std::to_string(engine().time().delta()).substr(0, 5); }
};

TEST_F(InputTest, FrameOrderAndFixedSteps) {
    auto& r = scene().create_object("r").add_component<Recorder>();
    // With no delay and a 10 s interval it fires in the first frame only, since the whole test
    // covers little more than 1 s of game time.
    r.invoke_repeating([&r] { r.log.push_back("invoke"); }, 0, 10);
    frames(1, 0.05f);  // two whole steps of 0.02 s, 0.01 s carried over
    EXPECT_EQ(r.log, (std::vector<std::string>{"physics 0.020", "physics 0.020", "frame 0.050",
                                               "invoke", "late"}));
    r.log.clear();
    frames(1, 0.01f);  // the carried 0.01 s makes one more step
    EXPECT_EQ(r.log.front(), "physics 0.020");
    r.log.clear();
    // At scale 0 no game time passes, so no fixed step comes due.
    engine().time().set_scale(0);
    frames(5, 0.05f);
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "physics 0.020"), 0);
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "late"), 5);  // frames still run
    // 1 s of game time at 60 frames per second is exactly 50 steps.
    engine().time().set_scale(1);
    r.log.clear();
    // The frames before add up to 0.06 s, exactly three steps, so nothing is carried into this
    // count.
    frames(60);
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "physics 0.020"), 50);
}

// Writes down every phase it runs in, with the component hooks of the same frame.
class PhaseNotes : public EngineSystem {
  public:
    PhaseNotes(std::vector<std::string>& notes, std::string name, int rank)
        : notes_(notes), name_(std::move(name)), rank_(rank) {}
    // Lower numbers run first within a phase.
    int order() const override { return rank_; }
    void input() override { note("input"); }
    void host_calls() override { note("host_calls"); }
    void physics_step(float) override { note("physics_step"); }
    void frame() override { note("frame"); }
    void routines() override { note("routines"); }
    void late_frame() override { note("late_frame"); }
    void render() override { note("render"); }
    void audio() override { note("audio"); }

  private:
    void note(const char* phase) { notes_.push_back(name_ + " " + phase); }
    // Held by reference, so the list must outlive the system.
    std::vector<std::string>& notes_;
    std::string name_;
    int rank_;
};

// One list shared by systems and component hooks, so their order relative to each other shows. It
// is global because a system is constructed from the engine alone. Tests clear it just before the
// step they measure.
std::vector<std::string> g_notes;
// The rank is a template argument so that each rank is a type of its own and one engine can hold
// several. Ranked<10> writes entries such as "s10 frame".
template <int Rank>
class Ranked : public PhaseNotes {
  public:
    explicit Ranked(Engine&) : PhaseNotes(g_notes, fmt::format("s{}", Rank), Rank) {}
};

class Hooks : public Component {
  public:
    void on_physics_step() override { g_notes.push_back("on_physics_step"); }
    void on_frame() override { g_notes.push_back("on_frame"); }
    void on_late_frame() override { g_notes.push_back("on_late_frame"); }
};

// Rank 20 is created before rank 10, yet 10 must come first in every phase. Component hooks run
// ahead of the systems in the phase they share.
TEST(Phases, SystemsRunByPhaseAndOrderNotByCreation) {
    for (const bool headless : {true, false}) {
        SCOPED_TRACE(headless ? "headless" : "windowed");
        Log::set_stderr_enabled(false);
        EngineConfig config;
        config.headless = headless;
        Engine e(config);
        e.system<Ranked<20>>();
        e.system<Ranked<10>>();
        e.scene().create_object("h").add_component<Hooks>();
        e.step(0.02f);  // makes the start-up run
        g_notes.clear();
        e.post_call("nobody", "Nothing", "");  // a host call, dropped, keeps the phase honest
        e.step(0.02f);                         // exactly one fixed step
        std::vector<std::string> expected = {
            "s10 input",       "s20 input",        "s10 host_calls",   "s20 host_calls",
            "on_physics_step", "s10 physics_step", "s20 physics_step", "on_frame",
            "s10 frame",       "s20 frame",        "s10 routines",     "s20 routines",
            "on_late_frame",   "s10 late_frame",   "s20 late_frame"};
        // Without a window only the render phase drops out; audio still runs.
        if (!headless) {
            expected.push_back("s10 render");
            expected.push_back("s20 render");
        }
        expected.push_back("s10 audio");
        expected.push_back("s20 audio");
        EXPECT_EQ(g_notes, expected);
    }
    Log::set_stderr_enabled(true);
}

// Hooks only in one phase: it keeps its place there among the others, step after step.
class LateOnly : public EngineSystem {
  public:
    explicit LateOnly(Engine&) {}
    // Lies between the ranks 10 and 20, so its entry must appear between theirs.
    int order() const override { return 15; }
    void late_frame() override { g_notes.emplace_back("s15 late_frame"); }
};

// Makes a system in its frame hook when asked.
class MakesOne : public EngineSystem {
  public:
    explicit MakesOne(Engine& e) : engine_(e) {}
    // Runs after s10 and s20 in the frame phase, so the new system appears when both have already
    // had their turn.
    int order() const override { return 30; }
    void frame() override {
        if (!make) return;
        // Cleared first, so one request makes one system.
        make = false;
        // The new system is added while the frame phase is under way, and its rank is lower than
        // those already there.
        engine_.system<Ranked<5>>();
    }
    bool make = false;

  private:
    Engine& engine_;
};

TEST(Phases, ASystemRunsOnlyInItsPhasesAndANewOneJoinsFromTheNextPhase) {
    Log::set_stderr_enabled(false);
    EngineConfig config;
    config.headless = true;
    Engine e(config);
    e.system<Ranked<20>>();
    e.system<LateOnly>();
    e.system<Ranked<10>>();
    MakesOne& maker = e.system<MakesOne>();
    e.step(0.02f);
    // The part of a step up to the frame phase. LateOnly and MakesOne leave no entries here,
    // because the first has no hook in these phases and the second writes no notes.
    const std::vector<std::string> before_frame = {
        "s10 input",        "s20 input",        "s10 host_calls", "s20 host_calls",
        "s10 physics_step", "s20 physics_step", "s10 frame",      "s20 frame"};
    // Repeated to show that the order stays the same from step to step.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        g_notes.clear();
        e.step(0.02f);
        std::vector<std::string> expected = before_frame;
        for (const char* n : {"s10 routines", "s20 routines", "s10 late_frame", "s15 late_frame",
                              "s20 late_frame", "s10 audio", "s20 audio"})
            expected.emplace_back(n);
        EXPECT_EQ(g_notes, expected);
    }
    maker.make = true;
    g_notes.clear();
    e.step(0.02f);
    // The new system is missing from the phases up to frame, although its rank of 5 would put it
    // first. From routines onward it leads each phase.
    std::vector<std::string> expected = before_frame;
    for (const char* n :
         {"s5 routines", "s10 routines", "s20 routines", "s5 late_frame", "s10 late_frame",
          "s15 late_frame", "s20 late_frame", "s5 audio", "s10 audio", "s20 audio"})
        expected.emplace_back(n);
    EXPECT_EQ(g_notes, expected);
    Log::set_stderr_enabled(true);
}
}  // namespace
}  // namespace te

namespace te {
namespace {

// The older engine goes first: its destruction must not clear the pointer that already names the
// newer one. Once both are gone the pointer is null.
TEST(CurrentEngine, IsTheNewestLiveOneWhateverTheOrderOfDestruction) {
    Log::set_stderr_enabled(false);
    auto a = std::make_unique<Engine>();
    auto b = std::make_unique<Engine>();
    EXPECT_EQ(Engine::current(), b.get());
    a.reset();
    EXPECT_EQ(Engine::current(), b.get());
    b.reset();
    EXPECT_EQ(Engine::current(), nullptr);
    Log::set_stderr_enabled(true);
}

// The engine owns its host link: it is told its engine once that exists, and let go of before
// anything of the engine goes, so the host never reaches a scene that is being torn down.
TEST(HostLinkOfAnEngine, IsAttachedThenReleasedFirstOnDestruction) {
    // Declared outside the engine's block below, so the destructors can still write to it while
    // the engine is torn down.
    struct Seen {
        std::vector<std::string> events;
    };
    class Link final : public HostLink {
      public:
        explicit Link(Seen& seen) : seen_(seen) {}
        // Runs when the last shared reference goes, so its place in the list shows when the engine
        // lets go.
        ~Link() override { seen_.events.push_back("released"); }
        Link(const Link&) = delete;
        Link& operator=(const Link&) = delete;
        // A null engine means the link is being let go, and is noted as "detached".
        void attach(Engine* engine) override {
            seen_.events.push_back(engine ? "attached" : "detached");
        }

      private:
        Seen& seen_;
    };
    class Watcher final : public Component {
      public:
        // Must be set before the component is destroyed, as the destructor uses it without a
        // check. It is filled in after creation because the component is default-constructed.
        Seen* seen = nullptr;
        Watcher() = default;
        Watcher(const Watcher&) = delete;
        Watcher& operator=(const Watcher&) = delete;
        ~Watcher() override { seen->events.push_back("scene gone"); }
    };
    Log::set_stderr_enabled(false);
    Seen seen;
    {
        EngineConfig config;
        config.host_link = std::make_shared<Link>(seen);
        // The config is moved in, so no reference to the link stays behind in this block to delay
        // its release.
        Engine engine(std::move(config));
        ASSERT_NE(engine.host_link(), nullptr);
        EXPECT_EQ(engine.config().host_link, nullptr) << "the engine holds the only reference";
        auto& o = engine.scene().create_object("watched");
        o.add_component<Watcher>().seen = &seen;
        // Attaching already happened while the engine was being constructed; no step is needed.
        EXPECT_EQ(seen.events, (std::vector<std::string>{"attached"}));
    }
    // The link is told of the detachment while it still exists, then destroyed, and only then do
    // the scene's components go.
    EXPECT_EQ(seen.events,
              (std::vector<std::string>{"attached", "detached", "released", "scene gone"}));
    Log::set_stderr_enabled(true);
}

}  // namespace
}  // namespace te
