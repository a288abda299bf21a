/*
 * Drives the leaderboard screen against a recording social service and a reachability value that
 * the tests set by hand. It covers the delayed sign-in, the conditions for posting a score, an
 * answer that comes after the scene has gone, and the scene buttons. Results are read from the
 * service's records, the log and the current scene.
 */
#include "frontend/leader_board_script.h"
#include "frontend_test.h"

namespace frontend_test {
namespace {

using te::NetworkReachability;

const std::string kBoard = scene_of({R"({"id": "lb", "name": "Leaderboard", "components":
    [{"type": "LeaderBoardScript", "leaderboard": "best_drivers"}]})"});

class LeaderboardTest : public FrontEndTest {
  protected:
    // The order fixes the build positions the buttons rely on: Board 0, One 1, Two 2, Three 3.
    LeaderboardTest() {
        build({{"Board", kBoard},
               {"One", marker_scene("One")},
               {"Two", marker_scene("Two")},
               {"Three", marker_scene("Three")}});
    }
    // Looked up on each call, because opening a scene replaces its objects and a kept reference
    // would go stale.
    LeaderBoardScript& board() { return component<LeaderBoardScript>("Leaderboard"); }
    bool logged(const char* line) { return log().contains(te::LogLevel::info, line); }
};

TEST_F(LeaderboardTest, SignsInTwoSecondsAfterTheStartWhenOnline) {
    struct Case {
        const char* name;
        NetworkReachability reachability;
        bool result;
        int requests;
        // Null when no sign-in answer is expected in the log.
        const char* line;
    };
    // The offline row keeps a result of true, so its zero requests can only come from the network
    // check.
    const Case cases[] = {
        {"local network", NetworkReachability::ReachableViaLocalAreaNetwork, true, 1,
         "Login Sucess"},
        {"carrier data, refused", NetworkReachability::ReachableViaCarrierDataNetwork, false, 1,
         "Login failed"},
        {"offline", NetworkReachability::NotReachable, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one engine and its services, so the counter and log are reset before the
        // scene opens.
        reachability->value = c.reachability;
        social->sign_in_result = c.result;
        social->sign_in_requests = 0;
        log().clear();
        open("Board");
        run_for(2.0 - kFrame);
        EXPECT_EQ(social->sign_in_requests, 0);
        run_for(10);  // no retry later
        EXPECT_EQ(social->sign_in_requests, c.requests);
        if (c.line) {
            EXPECT_TRUE(logged(c.line));
        }
        // Counting both lines together also catches a second answer or one of the wrong kind.
        EXPECT_EQ(log().count("Login Sucess") + log().count("Login failed"), c.line ? 1u : 0u);
    }
}

TEST_F(LeaderboardTest, APostNeedsTheNetworkAndASignIn) {
    open("Board");
    const auto before = log().entries();
    board().OnAddScoreToLeaderBorad();  // signed out: nothing sent, nothing logged
    EXPECT_TRUE(social->scores.empty());
    EXPECT_EQ(log().entries(), before);

    // Signing in while online and then dropping the network leaves the missing network as the only
    // reason for the next post to be dropped.
    board().LogIn();
    reachability->value = NetworkReachability::NotReachable;
    board().OnAddScoreToLeaderBorad();  // offline: dropped silently
    EXPECT_TRUE(social->scores.empty());

    reachability->value = NetworkReachability::ReachableViaCarrierDataNetwork;
    board().OnAddScoreToLeaderBorad();
    // A refused post still reaches the service, so two scores are recorded and only the log line
    // differs.
    social->post_result = false;
    board().OnAddScoreToLeaderBorad();
    const std::vector<te::RecordingSocial::Score> posted = {{100, "best_drivers"},
                                                            {100, "best_drivers"}};
    EXPECT_EQ(social->scores, posted);
    EXPECT_TRUE(logged("Update Score Success"));
    EXPECT_TRUE(logged("Update Score Fail"));
}

// The service may answer after the scene is gone; the answer is only a log line.
TEST_F(LeaderboardTest, ALateAnswerOnlyLogs) {
    // Holds the sign-in answer back until complete_all, by which time "One" has replaced the
    // board's scene.
    social->answer_at_once = false;
    open("Board");
    board().LogIn();
    board().OnNextScene();
    frames(1);
    EXPECT_EQ(scene().name(), "One");
    social->complete_all();
    EXPECT_TRUE(logged("Login Sucess"));
}

TEST_F(LeaderboardTest, SceneButtonsLoadFixedBuildPositions) {
    open("Board");
    board().OnNextScene();
    // The load takes effect in the next frame, not inside the button call.
    frames(1);
    EXPECT_EQ(scene().build_index(), 1);
    open("Board");
    board().OnNotificationScene();
    frames(1);
    EXPECT_EQ(scene().build_index(), 3);
}

}  // namespace
}  // namespace frontend_test
