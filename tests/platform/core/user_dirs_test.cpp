/*
 * Runs log rotation and the choice of state, pictures and screenshot folders against real files in
 * a temporary folder. The folder test points HOME at that folder, then changes the XDG variables
 * and user-dirs.dirs step by step, so each expectation depends on what the steps before it left
 * behind. Environment variables belong to the whole process, so they go through Env, whose
 * destructor restores them for the tests that follow.
 */
#include "platform/core/user_dirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/core/files.h"
#include "support/temp_folder.h"

namespace te {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class Env {
  public:
    void set(const char* name, const std::optional<std::string>& value) {
        // Only the first change of a name saves its old value. XDG_STATE_HOME is set three times
        // in one test, and saving again would restore one of the test's own values.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // An empty optional records that the variable was unset, so the destructor unsets it
            // again rather than leaving an empty string. The text is copied because a later setenv
            // may invalidate getenv's pointer.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~Env() {
        for (const auto& [name, value] : saved_)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

std::string slurp(const std::string& path) {
    return read_text_file(path).value_or("<missing>");
}

TEST(UserDirs, TheLogKeepsTheLastFiveRuns) {
    test::TempFolder dir;
    const std::string logs = dir.file("state");
    for (int run = 1; run <= 7; ++run) {
        const std::string path = rotate_logs(logs, "log", 5);
        EXPECT_EQ(path, logs + "/log.txt");
        EXPECT_FALSE(name_taken(path));  // each run starts a fresh file
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next rotation.
        std::ofstream(path) << "run " << run;
    }
    EXPECT_EQ(slurp(logs + "/log.txt"), "run 7");
    EXPECT_EQ(slurp(logs + "/log.1.txt"), "run 6");
    // Seven runs with five kept: log.txt holds run 7, log.1 to log.4 hold runs 6 to 3, and runs 1
    // and 2 are gone.
    EXPECT_EQ(slurp(logs + "/log.4.txt"), "run 3");
    EXPECT_FALSE(name_taken(logs + "/log.5.txt"));
}

TEST(UserDirs, StateAndPicturesFoldersByTheXdgRules) {
    test::TempFolder home;
    Env env;
    env.set("HOME", home.str());
    env.set("XDG_STATE_HOME", std::nullopt);
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("XDG_PICTURES_DIR", std::nullopt);
    EXPECT_EQ(state_dir(), home.str() + "/.local/state/TycoonExpress");
    env.set("XDG_STATE_HOME", "relative/state");  // not absolute: ignored
    EXPECT_EQ(state_dir(), home.str() + "/.local/state/TycoonExpress");
    env.set("XDG_STATE_HOME", "/s");
    EXPECT_EQ(state_dir(), "/s/TycoonExpress");

    EXPECT_EQ(pictures_dir(), "");  // no user-dirs.dirs
    fs::create_directories(home.path() / ".config");
    // The folder has to exist: a configured folder that is absent gives "", as the Gone case below
    // shows.
    fs::create_directories(home.path() / "Bilder");
    std::ofstream(home.file(".config/user-dirs.dirs"))
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
           "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(pictures_dir(), home.str() + "/Bilder");
    std::ofstream(home.file(".config/user-dirs.dirs")) << "XDG_PICTURES_DIR=\"$HOME/\"\n";
    EXPECT_EQ(pictures_dir(), "");  // a desktop without the folder points it at home
    std::ofstream(home.file(".config/user-dirs.dirs")) << "XDG_PICTURES_DIR=\"$HOME/Gone\"\n";
    EXPECT_EQ(pictures_dir(), "");
    // The variable wins over the file, which still names Gone.
    env.set("XDG_PICTURES_DIR", home.str() + "/Bilder");
    EXPECT_EQ(pictures_dir(), home.str() + "/Bilder");

    // Screenshots go there, named by date, never over one taken in the same second.
    const std::string first = screenshot_path(home.file("data"));
    EXPECT_EQ(fs::path(first).parent_path(), home.path() / "Bilder");
    EXPECT_TRUE(fs::path(first).filename().string().starts_with("tycoon-express-20"));
    // Creating the file takes the name, so the second call has to pick another.
    std::ofstream(first) << "png";
    const std::string second = screenshot_path(home.file("data"));
    EXPECT_NE(second, first);

    // With no pictures folder: the data folder.
    env.set("XDG_PICTURES_DIR", std::nullopt);
    fs::remove(home.file(".config/user-dirs.dirs"));
    EXPECT_EQ(fs::path(screenshot_path(home.file("data"))).parent_path(), home.path() / "data");
}

}  // namespace
}  // namespace te
