/*
 * Keeps one player's scores in a single local JSON file, and offers a recording double that works
 * from memory. A post needs an earlier authenticate that succeeded, since that sets signed_in_ and
 * the player name stored with the scores. report_score reads the whole document, changes one
 * leaderboard in it and writes everything back; board reads the same file afresh, so nothing read
 * is cached between calls. Both classes report results through finish, and the double can queue
 * its completions for complete_all.
 */
#include "platform/services/social.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/services/json_file.h"

namespace te {
namespace {

constexpr const char* kWhat = "leaderboard file";

std::string system_user() {
    for (const char* var : {"USER", "LOGNAME"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "Player";
}

// An empty callback is allowed: calling an empty std::function would throw, so it is tested first.
void finish(const SocialService::Done& done, bool success) {
    if (done) done(success);
}

}  // namespace

DesktopSocial::DesktopSocial(std::string data_dir, std::function<bool()> online)
    : data_dir_(std::move(data_dir)), online_(std::move(online)) {}

std::string DesktopSocial::path() const {
    return data_path(data_dir_, kFileName);
}

void DesktopSocial::authenticate(Done done) {
    // A missing online_ function counts as offline.
    if (online_ && online_()) {
        signed_in_ = true;
        player_ = system_user();
    }
    finish(done, signed_in_);
}

void DesktopSocial::report_score(std::int64_t score, const std::string& leaderboard, Done done) {
    if (!signed_in_ || !online_ || !online_() || leaderboard.empty()) {
        finish(done, false);
        return;
    }
    const std::string p = path();
    auto file = read_json_file(p, kWhat);
    // Without a document to change, this post ends in failure before anything is written.
    if (!file) {
        finish(done, false);
        return;
    }
    (*file)["player"] = player_;
    Json& boards = (*file)["leaderboards"];
    if (!boards.is_object()) boards = Json::object();
    Json& board = boards[leaderboard];
    if (!board.is_object()) {
        // Null is what operator[] has just created for a first post, so that case gets no warning.
        if (!board.is_null())
            log_warning("The " + std::string(kWhat) + " " + p + " holds leaderboard '" +
                        leaderboard + "' as " + json_excerpt(board) + "; starting it afresh");
        board = Json::object();
    }
    // Whole numbers a 64-bit integer holds; anything else counts as never posted.
    auto number = [&board](const char* key) -> std::optional<std::int64_t> {
        const auto it = board.find(key);
        if (it == board.end() || !it->is_number_integer()) return std::nullopt;
        // Read as signed, a value above INT64_MAX would wrap: 2^63 would turn negative.
        if (it->is_number_unsigned() &&
            it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return it->get<std::int64_t>();
    };
    const std::optional<std::int64_t> best = number("best");
    // With best 900 and a score of 700, best stays 900 and last becomes 700. With no best yet,
    // even a negative score becomes the best.
    board["best"] = best && *best > score ? *best : score;
    board["last"] = score;
    const std::int64_t posts = std::max<std::int64_t>(0, number("posts").value_or(0));
    // A stored count of -5 is read as 0 and becomes 1; at INT64_MAX the count stays put, as adding
    // would overflow.
    board["posts"] = posts < INT64_MAX ? posts + 1 : posts;
    finish(done, write_json_file(p, *file, kWhat));
}

std::vector<SocialService::BoardEntry> DesktopSocial::board(const std::string& leaderboard) const {
    std::vector<BoardEntry> out;
    if (leaderboard.empty() || !file_exists(path())) return out;
    const auto file = read_json_file(path(), kWhat);
    if (!file) return out;
    const auto boards = file->find("leaderboards");
    if (boards == file->end() || !boards->is_object()) return out;
    const auto it = boards->find(leaderboard);
    if (it == boards->end() || !it->is_object()) return out;
    auto number = [&it](const char* key) {
        const auto n = it->find(key);
        return n != it->end() && n->is_number_integer() ? n->get<std::int64_t>() : 0;
    };
    BoardEntry e;
    const auto who = file->find("player");
    e.player = who != file->end() && who->is_string() ? who->get<std::string>() : system_user();
    e.best = number("best");
    e.last = number("last");
    e.posts = number("posts");
    // A count of zero, or one that is missing or not an integer, reads as a board never posted to.
    if (e.posts > 0) out.push_back(e);
    return out;
}

std::vector<SocialService::BoardEntry> RecordingSocial::board(
    const std::string& leaderboard) const {
    const auto it = boards.find(leaderboard);
    return it == boards.end() ? std::vector<BoardEntry>{} : it->second;
}

void RecordingSocial::authenticate(Done done) {
    ++sign_in_requests;
    // done is copied because the answer may run after this call has returned. sign_in_result is
    // read when the answer runs, so a test can still change it while the answer is held.
    auto answer = [this, done] {
        if (sign_in_result) signed_in = true;
        finish(done, sign_in_result);
    };
    if (answer_at_once) {
        answer();
    } else {
        held_.push_back(answer);
    }
}

void RecordingSocial::report_score(std::int64_t score, const std::string& leaderboard, Done done) {
    scores.push_back({score, leaderboard});
    auto answer = [this, done] { finish(done, post_result); };
    if (answer_at_once) {
        answer();
    } else {
        held_.push_back(answer);
    }
}

void RecordingSocial::complete_all() {
    // The queue is moved out first: a completion that makes a new request then appends to held_,
    // not to the vector being walked, and waits for the next call.
    auto held = std::move(held_);
    held_.clear();
    for (auto& h : held)
        h();
}

}  // namespace te
