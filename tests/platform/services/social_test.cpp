/*
 * Exercises the desktop leaderboards, which live in a JSON file on the device while sign-in and
 * posting ask a network check first. The fixture holds one service for the whole test and collects
 * each callback's answer in order, so one list shows which calls were accepted. The file is then
 * read directly, or through a second service, to see what was really stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/services/social.h"
#include "support/temp_folder.h"

namespace te {
namespace {

class DesktopSocialTest : public ::testing::Test {
  protected:
    DesktopSocialTest() { Log::set_stderr_enabled(false); }
    ~DesktopSocialTest() override { Log::set_stderr_enabled(true); }
    // A throwaway service with an empty network check, built only to ask where its file is.
    std::string path() const { return DesktopSocial(data_.str(), {}).path(); }
    // Gives a null value when the file cannot be read, while broken JSON makes parse throw and
    // fails the test.
    Json file() const {
        const auto bytes = read_file(path());
        return bytes ? Json::parse(bytes->begin(), bytes->end()) : Json();
    }

    test::TempFolder data_;
    ScopedMemoryLog log_;
    bool online_ = true;
    // Declared after data_, whose path it needs when it is built. The network check reads online_
    // at each call, so a test can go offline midway.
    DesktopSocial social_{data_.str(), [this] { return online_; }};
    std::vector<bool> results_;
    SocialService::Done record_ = [this](bool ok) { results_.push_back(ok); };
};

TEST_F(DesktopSocialTest, SignedInPostsKeepBestLastAndCount) {
    social_.report_score(100, "board", record_);  // not signed in yet
    social_.authenticate(record_);
    EXPECT_TRUE(social_.authenticated());
    social_.report_score(100, "board", record_);
    social_.report_score(40, "board", record_);
    social_.report_score(7, "other", record_);
    // The first false is the post made before signing in. It must leave no trace in the file
    // either, so "posts" below is 2 and not 3.
    EXPECT_EQ(results_, (std::vector<bool>{false, true, true, true, true}));

    const Json saved = file();
    EXPECT_EQ(saved["player"], social_.player());
    // Compares the whole object, so an extra field would fail too. The lower score of 40 replaces
    // "last" but not "best".
    EXPECT_EQ(saved["leaderboards"]["board"], (Json{{"best", 100}, {"last", 40}, {"posts", 2}}));
    EXPECT_EQ(saved["leaderboards"]["other"]["best"], 7);
}

TEST_F(DesktopSocialTest, TheBoardListsThePostedScoresOnlineOrNot) {
    EXPECT_TRUE(social_.board("board").empty());  // no file yet
    social_.authenticate(record_);
    social_.report_score(100, "board", record_);
    social_.report_score(40, "board", record_);
    // The entry's numbers are best, last and posts, in that order.
    const std::vector<SocialService::BoardEntry> posted{{social_.player(), 100, 40, 2}};
    EXPECT_EQ(social_.board("board"), posted);
    EXPECT_TRUE(social_.board("other").empty());
    EXPECT_TRUE(social_.board("").empty());
    online_ = false;  // the device keeps its board without the network
    // A new service that is offline and was never signed in still lists the board, so reading it
    // depends on the file alone.
    EXPECT_EQ(DesktopSocial(data_.str(), [] { return false; }).board("board"), posted);
}

TEST_F(DesktopSocialTest, OfflineSignInAndPostsFailAndWriteNothing) {
    online_ = false;
    social_.authenticate(record_);
    EXPECT_FALSE(social_.authenticated());
    online_ = true;
    social_.authenticate(record_);
    online_ = false;  // signed in, then the network went
    social_.report_score(100, "board", record_);
    EXPECT_EQ(results_, (std::vector<bool>{false, true, false}));
    // Signing in does not create the file by itself; only an accepted post would.
    EXPECT_FALSE(file_exists(path()));
}

TEST_F(DesktopSocialTest, ABrokenLeaderboardFileIsSetAside) {
    // Valid JSON but not an object, so it passes the parser and is refused for its shape.
    ASSERT_TRUE(write_file_atomic(path(), {'[', '1', ']'}));
    social_.authenticate(record_);
    social_.report_score(100, "board", record_);
    // The player is not told of the damage through the callbacks: both calls succeed, and the post
    // begins a new file.
    EXPECT_EQ(results_, (std::vector<bool>{true, true}));
    EXPECT_EQ(file()["leaderboards"]["board"]["best"], 100);
    EXPECT_TRUE(file_exists(path() + ".bad"));
    EXPECT_TRUE(log_->contains(LogLevel::warning, "The leaderboard file " + path() +
                                                      " is unreadable (not a JSON object); moved "
                                                      "it to " +
                                                      path() + ".bad and started afresh"));
}

}  // namespace
}  // namespace te
