#pragma once
// Signs the player in to the social service two seconds after its scene starts, when
// online, and posts a score on request. Results are only logged.
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"

class LeaderBoardScript : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    static constexpr std::int64_t kPostedScore = 100;

    std::string leaderboard;  // id of the leaderboard scores go to

    void on_start() override;
    te::Routine Start();
    void LogIn();
    void OnAddScoreToLeaderBorad();
    void OnShowLeaderBoard();
    void OnNextScene();
    void OnNotificationScene();
    void OnLogOut() {}

  private:
    bool Online();
};
