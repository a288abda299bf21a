/*
 * Covers the settings from the JSON file up to the store that the rest of the program listens to.
 * Loading starts from the defaults and lays the file's entries over them; one bad entry rejects
 * the whole file, which is moved aside. A file that cannot be read at all is left alone, and the
 * store that loaded it then refuses to save. The remaining tests cover key and button bindings,
 * the store's listeners, and how the configuration folder is chosen.
 */
#include "platform/services/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "support/temp_folder.h"

namespace te {
namespace {

// A missing file gives a marker and not an empty string, because one of the cases below sets aside
// a file that really is empty.
std::string slurp(const std::string& path) {
    auto text = read_text_file(path);
    return text ? *text : std::string("<missing>");
}

// Any old content is truncated, and the temporary stream closes at the end of the statement, so
// the text can be read at once.
void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A warning holding `part` somewhere in its text.
bool warned(const MemoryLogSink& log, const std::string& part) {
    for (const LogEntry& e : log.entries())
        if (e.level == LogLevel::warning && e.text.find(part) != std::string::npos) return true;
    return false;
}

class SettingsTest : public ::testing::Test {
  protected:
    SettingsTest() { Log::set_stderr_enabled(false); }
    ~SettingsTest() override { Log::set_stderr_enabled(true); }
    test::TempFolder dir_;
    ScopedMemoryLog log_;
    // Built from dir_, which therefore has to be declared before it: members are initialised in
    // the order of their declaration.
    std::string path_ = dir_.file("settings.json");
};

TEST_F(SettingsTest, NoFileGivesTheDefaultsWithEveryActionBound) {
    const Settings s = load_settings_file(path_);
    EXPECT_EQ(s, Settings{});
    EXPECT_FALSE(s.graphics.has_value());  // unset until the first start measures
    EXPECT_EQ(s.language, "zh");
    // Compares the counts with the action lists, so an action added without a default binding
    // fails here.
    EXPECT_EQ(s.keys.size(), key_actions().size());
    EXPECT_EQ(s.pad.size(), pad_actions().size());
    EXPECT_FALSE(file_exists(path_));  // reading writes nothing
    EXPECT_TRUE(log_.sink().lines().empty());
}

// 0.25 is exact in binary and 0 is the lowest volume allowed, so both have to come back unchanged
// through the text file.
TEST_F(SettingsTest, WhatIsSavedIsReadBack) {
    Settings s;
    s.music_volume = 0.25f;
    s.effects_volume = 0.0f;
    s.graphics = GraphicsPreset::low;
    s.fullscreen = true;
    s.language = "en";
    // A bind call returns the action that stands in the way, so no value means that the binding
    // was made.
    ASSERT_FALSE(s.bind_key("forward", Key::I).has_value());
    ASSERT_FALSE(s.bind_button("confirm", "x").has_value());
    ASSERT_TRUE(save_settings_file(path_, s));
    EXPECT_EQ(load_settings_file(path_), s);
}

TEST_F(SettingsTest, AMissingEntryKeepsItsDefault) {
    // Only "brake" is given under "keys". The object is merged action by action and does not
    // replace the whole map, so the other keys keep their defaults.
    put(path_, R"({"music_volume": 0.5, "keys": {"brake": "B"}})");
    Settings want;
    want.music_volume = 0.5f;
    want.keys["brake"] = Key::B;
    EXPECT_EQ(load_settings_file(path_), want);
    // An incomplete file is still a good one and stays where it is.
    EXPECT_TRUE(file_exists(path_));
}

TEST_F(SettingsTest, ABrokenFileIsSetAsideAndTheDefaultsUsed) {
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // A binding can clash with a default as well as with another entry: "forward" on S collides
    // with "back", which the file does not mention but which has S by default, and pad button a
    // already belongs to "confirm". The large file's filler alone is as long as the limit, so the
    // text around it takes it over.
    const Case cases[] = {
        {"not JSON", "{\"music_volume\": 0.5", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"an array", "[1, 2]", "not a JSON object"},
        {"too deep", deep, "nested deeper"},
        {"too deep inside", R"({"keys": {"forward": [[["W"]]]}})", "nested deeper"},
        {"too large", "{\"x\": \"" + std::string(kSettingsFileLimit, 'a') + "\"}", "larger than"},
        {"unknown entry", R"({"volume": 1})", "unknown entry \"volume\""},
        {"volume above 1", R"({"music_volume": 1.5})", "\"music_volume\" is not a number"},
        {"volume below 0", R"({"effects_volume": -0.1})", "\"effects_volume\""},
        {"volume as text", R"({"music_volume": "loud"})", "\"music_volume\""},
        {"volume true", R"({"music_volume": true})", "\"music_volume\""},
        {"unknown preset", R"({"graphics": "ultra"})", "\"graphics\""},
        {"preset as number", R"({"graphics": 2})", "\"graphics\""},
        {"fullscreen as number", R"({"fullscreen": 1})", "\"fullscreen\""},
        {"unknown language", R"({"language": "fr"})", "\"language\""},
        {"other version", R"({"version": 2})", "\"version\""},
        {"keys not an object", R"({"keys": ["W"]})", "\"keys\" is not an object"},
        {"unknown key action", R"({"keys": {"jump": "J"}})", "unknown key action \"jump\""},
        {"unknown key", R"({"keys": {"forward": "F13"}})", "names no known key"},
        {"key as number", R"({"keys": {"forward": 87}})", "names no known key"},
        {"two actions on a key", R"({"keys": {"forward": "S"}})", "key S is bound to both"},
        {"unknown pad button", R"({"pad": {"confirm": "z"}})", "names no known button"},
        {"two actions on a button", R"({"pad": {"back": "a"}})", "pad button a is bound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.sink().clear();
        // Clears away the last case's copy, so the one compared below can only come from this
        // load.
        std::filesystem::remove(path_ + ".bad");
        put(path_, c.text);
        // Nothing of a rejected file is used, not even entries that were fine in themselves.
        EXPECT_EQ(load_settings_file(path_), Settings{});
        // The file is moved and not copied, so the next start finds no file and takes the defaults
        // without a warning.
        EXPECT_FALSE(file_exists(path_));
        EXPECT_EQ(slurp(path_ + ".bad"), c.text);  // kept as it was, for the player to see
        EXPECT_TRUE(warned(log_.sink(), c.reason))
            << (log_.sink().lines().empty() ? "" : log_.sink().lines().front());
        EXPECT_TRUE(warned(log_.sink(), "moved it to " + path_ + ".bad"));
    }
}

// A file that is there but cannot be read is not a broken one: reported, left where it is,
// the defaults used, and not written over when a setting changes, not even once it could be
// read again.
TEST_F(SettingsTest, AFileThatCannotBeReadIsLeftAndNeverWrittenOver) {
    // Differs from the default volume, so getting the defaults below proves that the file was not
    // read.
    const std::string saved = R"({"music_volume": 0.25})";
    // `make` puts the obstacle at the path, and `untouched` tells afterwards whether it is still
    // the same one.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
        std::function<bool(const std::string&)> untouched;
    };
    std::vector<Case> cases = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "not a regular file",
         [](const std::string& p) { return std::filesystem::is_directory(p); }},
        {"a symlink loop", [](const std::string& p) { std::filesystem::create_symlink(p, p); },
         "Too many levels of symbolic links",
         [](const std::string& p) { return std::filesystem::is_symlink(p); }},
    };
    if (::geteuid() != 0) {  // root reads whatever the permissions say
        // The text is written before the permissions are taken away, since it could not be
        // afterwards. The check gives them back first, or it could not read the file to compare
        // it.
        cases.push_back({"no read permission",
                         [&saved](const std::string& p) {
                             put(p, saved);
                             ::chmod(p.c_str(), 0);
                         },
                         "Permission denied",
                         [&saved](const std::string& p) {
                             ::chmod(p.c_str(), 0600);
                             return slurp(p) == saved;
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's folder or link is still at the path, because the store must leave it
        // there.
        std::filesystem::remove_all(path_);
        log_.sink().clear();
        c.make(path_);
        SettingsStore store;
        store.load(path_);
        EXPECT_EQ(store.get(), Settings{});
        ASSERT_FALSE(log_.sink().entries().empty());
        // A copy, since the set call further down adds more entries to the same log.
        const LogEntry first = log_.sink().entries().front();
        EXPECT_EQ(first.level, LogLevel::error);
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // line begins with this text.
        EXPECT_EQ(first.text.rfind("Cannot read the settings file " + path_ + " (", 0), 0u)
            << first.text;
        EXPECT_NE(first.text.find(c.reason), std::string::npos) << first.text;
        EXPECT_NE(first.text.find("not saving over it"), std::string::npos) << first.text;
        Settings changed = store.get();
        changed.music_volume = 0.5f;
        // False tells that nothing was written, yet the new value is in force, as the next check
        // shows. The caller has to treat the two as separate outcomes.
        EXPECT_FALSE(store.set(changed));
        EXPECT_EQ(store.get().music_volume, 0.5f);  // still applies for this run
        EXPECT_TRUE(warned(log_.sink(), "The settings are not saved: " + path_));
        EXPECT_FALSE(std::filesystem::exists(path_ + ".bad"));
        EXPECT_TRUE(c.untouched(path_));
    }
}

TEST_F(SettingsTest, BindingAKeyAnotherActionHasIsRefused) {
    Settings s;
    // The refusal names the action that holds the key, which lets a caller say what is in the way;
    // "forward" stays on W.
    EXPECT_EQ(s.bind_key("forward", Key::S), std::optional<std::string>("back"));
    EXPECT_EQ(s.keys["forward"], Key::W);
    EXPECT_EQ(s.bind_key("forward", Key::W), std::nullopt);  // its own key: no change
    EXPECT_EQ(s.bind_key("forward", Key::I), std::nullopt);
    // Binding moves the action and does not add a second key, so W no longer leads to any action.
    EXPECT_EQ(s.action_on_key(Key::I), "forward");
    EXPECT_EQ(s.action_on_key(Key::W), "");  // free again
    EXPECT_EQ(s.bind_button("back", "a"), std::optional<std::string>("confirm"));
    EXPECT_EQ(s.pad["back"], "b");
}

TEST_F(SettingsTest, TheStoreSavesEveryChangeAndTellsItsListeners) {
    SettingsStore store;
    store.load(path_);
    std::vector<float> heard;
    // Listening calls back at once with the current settings, so a listener needs no separate
    // first read. That is where the 1.0 at the front of `heard` comes from.
    const int id = store.listen([&heard](const Settings& s) { heard.push_back(s.music_volume); });
    Settings s = store.get();
    s.music_volume = 0.5f;
    EXPECT_TRUE(store.set(s));
    // From here on changes are still saved, but 0.75 must not reach the list.
    store.unlisten(id);
    s.music_volume = 0.75f;
    EXPECT_TRUE(store.set(s));
    EXPECT_EQ(heard, (std::vector<float>{1.0f, 0.5f}));  // at once, then the change
    EXPECT_EQ(load_settings_file(path_).music_volume, 0.75f);
    // A restart reads what was set.
    SettingsStore again;
    again.load(path_);
    EXPECT_EQ(again.get(), s);
}

TEST_F(SettingsTest, TheFolderFollowsTheOptionTheEnvironmentAndXdg) {
    const char* saved_env = std::getenv("TYCOON_CONFIG_DIR");
    // Copied because a later setenv or unsetenv may invalidate what getenv returned. The pointer
    // itself is used afterwards only to tell whether the variable was set.
    const std::string keep_env = saved_env ? saved_env : "";
    const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string keep_xdg = saved_xdg ? saved_xdg : "";
    ::unsetenv("TYCOON_CONFIG_DIR");
    ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
    // The program's own folder name is added under the XDG folder, whereas TYCOON_CONFIG_DIR is
    // taken below exactly as it stands.
    EXPECT_EQ(config_dir(), "/x/config/TycoonExpress");
    // "Given" means chosen for this program by the option or its own variable; the general XDG
    // setting does not count.
    EXPECT_FALSE(config_dir_given());
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    ::setenv("HOME", ::getenv("HOME") ? ::getenv("HOME") : "/h", 1);
    EXPECT_NE(config_dir().find("/.config/TycoonExpress"), std::string::npos);
    ::setenv("TYCOON_CONFIG_DIR", "/env/dir", 1);
    EXPECT_EQ(config_dir(), "/env/dir");
    EXPECT_TRUE(config_dir_given());
    // The argument wins while the environment variable is still set, and without an argument the
    // variable applies again.
    EXPECT_EQ(settings_path("/option/dir"), "/option/dir/settings.json");
    EXPECT_TRUE(config_dir_given("/option/dir"));
    EXPECT_EQ(settings_path(), "/env/dir/settings.json");
    // The environment belongs to the whole process, so later tests would see the changes. A
    // variable that was not set is removed, not set to an empty text. The checks above use EXPECT,
    // which lets the test run on to this point even after a failure.
    if (saved_env)
        ::setenv("TYCOON_CONFIG_DIR", keep_env.c_str(), 1);
    else
        ::unsetenv("TYCOON_CONFIG_DIR");
    if (saved_xdg)
        ::setenv("XDG_CONFIG_HOME", keep_xdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace te
