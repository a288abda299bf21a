/*
 * Runs sign-in and score posting as separate steps. on_start launches a routine that waits and
 * then calls LogIn, while posting waits for a call from the scene. Posting needs the device online
 * and the sign-in complete at that moment; a score asked for earlier is dropped, not queued.
 */
#include "frontend/leader_board_script.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/services/services.h"

void LeaderBoardScript::on_start() {
    start_routine(Start());
}

te::Routine LeaderBoardScript::Start() {
    co_await te::wait(2.0);
    // Reachability is asked once, after the wait. If the device is offline then, nothing here
    // tries again; a later sign-in takes a call of the LogIn operation.
    if (Online()) LogIn();
}

bool LeaderBoardScript::Online() {
    return te::Services::of(engine()).reachability().online();
}

// The completion handlers only log: the service may report back after this scene is gone.
void LeaderBoardScript::LogIn() {
    te::Services::of(engine()).social().authenticate(
        [](bool success) { te::log_info(success ? "Login Sucess" : "Login failed"); });
}

void LeaderBoardScript::OnAddScoreToLeaderBorad() {
    if (!Online()) return;
    te::SocialService& social = te::Services::of(engine()).social();
    if (!social.authenticated()) return;
    social.report_score(kPostedScore, leaderboard, [](bool success) {
        te::log_info(success ? "Update Score Success" : "Update Score Fail");
    });
}

void LeaderBoardScript::OnShowLeaderBoard() {
    (void)Online();
}

void LeaderBoardScript::OnNextScene() {
    engine().load_scene(1);
}

void LeaderBoardScript::OnNotificationScene() {
    engine().load_scene(3);
}

void LeaderBoardScript::register_type(te::Registry& registry) {
    using LB = LeaderBoardScript;
    registry.component<LB>("LeaderBoardScript")
        .field("leaderboard", &LB::leaderboard)
        .op("LogIn", &LB::LogIn)
        .op("OnAddScoreToLeaderBorad", &LB::OnAddScoreToLeaderBorad)
        .op("OnShowLeaderBoard", &LB::OnShowLeaderBoard)
        .op("OnNextScene", &LB::OnNextScene)
        .op("OnNotificationScene", &LB::OnNotificationScene)
        .op("OnLogOut", &LB::OnLogOut);
}
