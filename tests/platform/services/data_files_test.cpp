// The data folder's JSON files (reminders, leaderboards) as hostile or damaged files: each one
// is read as strictly as a scene file, said in one log line, and nothing else in it is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/services/json_file.h"
#include "platform/services/notifications.h"
#include "platform/services/social.h"
#include "support/temp_folder.h"

namespace te {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// The innermost pair holds nothing, so nested(3) gives "[[[]]]": balanced brackets and valid JSON,
// which only a depth limit can turn down.
std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Log's stderr switch is shared by the whole process, so the constructor turns it off and the
// destructor turns it on again for the tests that follow. The lines are checked through log_
// instead.
class DataFileTest : public ::testing::Test {
  protected:
    DataFileTest() { Log::set_stderr_enabled(false); }
    ~DataFileTest() override { Log::set_stderr_enabled(true); }
    // Level and text have to match in the same entry: an error with the right words does not
    // satisfy a check for a warning.
    bool logged(LogLevel level, const std::string& part) {
        for (const LogEntry& e : log_->entries())
            if (e.level == level && e.text.find(part) != std::string::npos) return true;
        return false;
    }
    test::TempFolder data_;
    ScopedMemoryLog log_;
};

// Files no writer of ours makes: moved aside whole to ".bad" with the reason, and the service
// starts afresh instead of crashing (a deep file used to overflow the stack at every start).
TEST_F(DataFileTest, BrokenFilesAreSetAsideWithTheirReason) {
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // The padding alone is kMaxDataJsonSize long, so the braces and keys around it take the file
    // past the limit. It is valid JSON otherwise, which leaves its size as the one reason to
    // refuse it.
    const std::string big =
        "{\"notifications\": [], \"pad\": \"" + std::string(kMaxDataJsonSize, 'x') + "\"}";
    // The NUL case gives its length because a plain C string would end at the NUL: {"a": 1} takes
    // offsets 0 to 7, the NUL is at 8 and a second brace at 9, so 10 bytes. The last case, 7, is
    // valid JSON and fails only for not being an object.
    const std::vector<Case> cases = {
        {"nested 100,000 deep", "{\"notifications\": " + nested(100'000) + "}",
         "(not valid JSON: nested deeper than 16 levels)"},
        {"an array 100,000 deep", nested(100'000),
         "(not valid JSON: nested deeper than 16 levels)"},
        {"larger than the limit", big, "more than the limit of 1048576"},
        {"a NUL byte", std::string("{\"a\": 1}\0{", 10),
         "(not valid JSON: a NUL byte at offset 8)"},
        {"two documents", "{} {}", "(not valid JSON)"},
        {"a number", "7", "(not a JSON object)"},
    };
    for (const std::string file : {DesktopNotifications::kFileName, DesktopSocial::kFileName}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(file + ": " + c.what);
            const std::string path = data_path(data_.str(), file);
            ASSERT_TRUE(write_file_atomic(path, bytes_of(c.text)));
            // Earlier rounds log the same kind of line for the same path; left in place, they
            // could satisfy this round's checks.
            log_->clear();
            if (file == DesktopNotifications::kFileName) {
                // The clock stands still at 1e9 and the show callback reports failure, so the
                // outcome depends on neither the real time nor a running notification service.
                DesktopNotifications notes(
                    data_.str(), [] { return 1e9; },
                    [](const LocalNotification&) { return false; });
                EXPECT_TRUE(notes.pending().empty());
            } else {
                DesktopSocial social(data_.str(), [] { return true; });
                social.authenticate({});
                // Starts false so that a callback that is never called fails the test. It is
                // checked right after the call, so the answer has to come before report_score
                // returns.
                bool posted = false;
                social.report_score(5, "board", [&posted](bool ok) { posted = ok; });
                EXPECT_TRUE(posted);
            }
            // The oversized case is longer than kMaxDataJsonSize, so the read is given twice that
            // size. The .bad file of the previous case is still there, so a match also shows that
            // a newer one takes its place.
            EXPECT_EQ(*read_file(path + ".bad", nullptr, 2 * kMaxDataJsonSize), bytes_of(c.text));
            EXPECT_TRUE(logged(LogLevel::warning, path + " is unreadable ")) << c.what;
            EXPECT_TRUE(logged(LogLevel::warning, c.reason)) << log_->entries().front().text;
        }
    }
}

// A file that is there but out of reach is not broken: reported, kept, never written over.
TEST_F(DataFileTest, FilesOutOfReachAreKeptAndNotWritten) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    // The symlink points at itself, so following it can never reach a file. The FIFO has no
    // writer, so a plain blocking open for reading would hang the test instead of failing it.
    const std::vector<Case> cases = {
        {"a symlink loop", [](const std::string& p) { std::filesystem::create_symlink(p, p); },
         "Too many levels of symbolic links"},
        {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); },
         "not a regular file (a directory)"},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file (a FIFO)"},
    };
    for (const std::string file : {DesktopNotifications::kFileName, DesktopSocial::kFileName}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(file + ": " + c.what);
            const std::string path = data_path(data_.str(), file);
            // The service leaves the previous case's object in place, and creating the next one
            // under a taken name would fail. remove_all takes away a link itself, not what it
            // points to.
            std::filesystem::remove_all(path);
            c.make(path);
            log_->clear();
            if (file == DesktopNotifications::kFileName) {
                DesktopNotifications notes(
                    data_.str(), [] { return 1e9; },
                    [](const LocalNotification&) { return false; });
                LocalNotification n;
                n.id = 1;
                // Scheduling makes the service want to save, which is the moment when it could
                // replace what is at the path.
                notes.schedule(n);
            } else {
                DesktopSocial social(data_.str(), [] { return true; });
                social.authenticate({});
                // Starts true, the reverse of the test above, so that a missing callback cannot
                // pass for a refused post.
                bool posted = true;
                social.report_score(5, "board", [&posted](bool ok) { posted = ok; });
                EXPECT_FALSE(posted);
            }
            EXPECT_FALSE(name_taken(path + ".bad"));
            EXPECT_TRUE(logged(LogLevel::error, "Cannot read the ")) << c.what;
            EXPECT_TRUE(logged(LogLevel::error, c.reason)) << log_->entries().front().text;
            // None of the three objects counts as a file here, so this would turn true if a saved
            // list had replaced one of them.
            EXPECT_FALSE(file_exists(path));
        }
    }
}

// Entries of the wrong type or out of range are dropped one by one with a line each; the
// good ones around them stay.
TEST_F(DataFileTest, RemindersOfTheWrongTypeAreDroppedAlone) {
    // A complete, valid reminder. Each case below changes one piece of it, so a dropped entry can
    // be put down to that piece alone.
    const std::string good =
        R"({"id": 1, "due": 5e9, "delay": 0, "repeat_interval": 0, "title": "t", "text": "x",
            "color": [255, 68, 68, 255], "sound": true, "vibrate": false, "lights": false,
            "large_icon": ""})";
    struct Case {
        const char* what;
        std::string from, to;
    };
    // The ranges are tested just past their edge: 2147483648 is one more than a 32-bit int holds,
    // 256 one more than a colour byte. The title case removes the comma as well, so that the file
    // stays valid JSON and only the entry is wrong.
    const std::vector<Case> cases = {
        {"an id with a fraction", R"("id": 1)", R"("id": 1.5)"},
        {"an id as text", R"("id": 1)", R"("id": "1")"},
        {"an id past an int", R"("id": 1)", R"("id": 1e20)"},
        {"an id of 2^31", R"("id": 1)", R"("id": 2147483648)"},
        {"a colour above 255", "[255, 68", "[256, 68"},
        {"a negative colour", "[255, 68", "[-1, 68"},
        {"three colours", "[255, 68, 68, 255]", "[255, 68, 68]"},
        {"a due time as text", R"("due": 5e9)", R"("due": "soon")"},
        {"a flag as a number", R"("sound": true)", R"("sound": 1)"},
        {"no title", R"("title": "t",)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        // A `from` that no longer occurs in `good` makes find return npos and replace throw, so a
        // stale case cannot pass unnoticed.
        bad.replace(bad.find(c.from), c.from.size(), c.to);
        std::string other = good;
        // 7 is the length of "id": 1 with its quotes. The good entry comes after the bad one, so
        // the reader has to carry on past the malformed entry to find it.
        other.replace(other.find(R"("id": 1)"), 7, R"("id": 2)");
        const std::string path = data_path(data_.str(), DesktopNotifications::kFileName);
        ASSERT_TRUE(
            write_file_atomic(path, bytes_of("{\"notifications\": [" + bad + ", " + other + "]}")));
        log_->clear();
        // The service is a temporary that ends with this statement; plain auto keeps a list of its
        // own.
        const auto pending = DesktopNotifications(data_.str()).pending();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].notification.id, 2);
        EXPECT_TRUE(logged(LogLevel::warning, "holds a malformed notification; dropping it"));
    }
}

// One post of 5 is made on top of each damaged board. A number that cannot be used counts as
// absent, while its sound neighbours are kept.
TEST_F(DataFileTest, LeaderboardNumbersOfTheWrongTypeStartAfresh) {
    struct Case {
        const char* what;
        std::string board;
        std::int64_t best, posts;
    };
    // With best 900.5 the old best is dropped and 5 takes its place, while posts goes from 2 to 3.
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit number. A count already at
    // INT64_MAX stays there instead of overflowing, and 900 still beats 5. A list holds neither
    // number, so the post counts as the first.
    const std::vector<Case> cases = {
        {"a best with a fraction", R"({"best": 900.5, "posts": 2})", 5, 3},
        {"a best past 64 bits", R"({"best": 18446744073709551615, "posts": 2})", 5, 3},
        {"posts at the largest count", R"({"best": 900, "posts": 9223372036854775807})", 900,
         INT64_MAX},
        {"a board that is a list", R"([1, 2])", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = data_path(data_.str(), DesktopSocial::kFileName);
        ASSERT_TRUE(write_file_atomic(
            path,
            bytes_of(R"({"leaderboards": {"other": {"best": 7}, "board": )" + c.board + "}}")));
        DesktopSocial social(data_.str(), [] { return true; });
        social.authenticate({});
        social.report_score(5, "board", {});
        const Json file = Json::parse(*read_text_file(path));
        EXPECT_EQ(file["leaderboards"]["board"]["best"], c.best);
        EXPECT_EQ(file["leaderboards"]["board"]["posts"], c.posts);
        EXPECT_EQ(file["leaderboards"]["other"]["best"], 7);  // nothing else is lost
    }
}

}  // namespace
}  // namespace te
