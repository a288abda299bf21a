#pragma once
// The social gaming service: sign-in of the local player and leaderboards.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace te {

class SocialService {
  public:
    using Done = std::function<void(bool success)>;
    virtual ~SocialService() = default;
    // Signs the local player in; `done` runs when the service reports back.
    virtual void authenticate(Done done) = 0;
    virtual bool authenticated() const = 0;
    // Posts a score to the leaderboard with this id; `done` runs when the service reports back.
    virtual void report_score(std::int64_t score, const std::string& leaderboard, Done done) = 0;

    // One line of a leaderboard as the service's own screen lists it.
    struct BoardEntry {
        std::string player;
        std::int64_t best = 0;
        std::int64_t last = 0;
        std::int64_t posts = 0;
        friend bool operator==(const BoardEntry&, const BoardEntry&) = default;
    };
    // The board with this id as this device knows it, best first; empty when nothing was posted.
    virtual std::vector<BoardEntry> board(const std::string& leaderboard) const = 0;
};

// Desktop: signs in while online (the local player is the system user) and keeps the
// leaderboards in "Leaderboards.json" in the data folder: per leaderboard the best and the
// last score and the number of posts, written whole through a temporary file and a rename.
// Offline, sign-in and posts report failure. `done` runs before the call returns.
class DesktopSocial final : public SocialService {
  public:
    static constexpr const char* kFileName = "Leaderboards.json";
    // The file goes in `data_dir`.
    DesktopSocial(std::string data_dir, std::function<bool()> online);

    void authenticate(Done done) override;
    bool authenticated() const override { return signed_in_; }
    void report_score(std::int64_t score, const std::string& leaderboard, Done done) override;
    // The local player's line from the file, whether signed in now or not.
    std::vector<BoardEntry> board(const std::string& leaderboard) const override;

    std::string path() const;
    const std::string& player() const { return player_; }

  private:
    std::string data_dir_;
    std::function<bool()> online_;
    bool signed_in_ = false;
    std::string player_;
};

// For tests: remembers requests; answers at once with the set results, or holds the
// completions until complete_all() when `answer_at_once` is false.
class RecordingSocial final : public SocialService {
  public:
    struct Score {
        std::int64_t score;
        std::string leaderboard;
        friend bool operator==(const Score&, const Score&) = default;
    };
    bool sign_in_result = true;
    bool post_result = true;
    bool answer_at_once = true;
    bool signed_in = false;
    int sign_in_requests = 0;
    std::vector<Score> scores;

    void authenticate(Done done) override;
    bool authenticated() const override { return signed_in; }
    void report_score(std::int64_t score, const std::string& leaderboard, Done done) override;
    // `boards` when set for the id; otherwise nothing.
    std::vector<BoardEntry> board(const std::string& leaderboard) const override;
    std::map<std::string, std::vector<BoardEntry>> boards;
    // Runs every held completion, oldest first.
    void complete_all();

  private:
    std::vector<std::function<void()>> held_;
};

}  // namespace te
