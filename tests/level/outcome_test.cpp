// Objectives, countdown, rewards and the outcome routine.
#include <gmock/gmock.h>

#include "level_test.h"

namespace level_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const te::Color kYellow{1, 0.9215686f, 0.01568628f, 1};
const te::Color kRed{1, 0, 0, 1};

class OutcomeTest : public LevelTest {};

TEST_F(OutcomeTest, TwoObjectivesThenTheCompletionPanelAfterTheWinDelay) {
    Start(2);
    Sent().clear();
    Game().TaskComplete();
    EXPECT_FALSE(Active("FinishPoint0"));
    EXPECT_TRUE(Active("FinishPoint1"));
    EXPECT_EQ(TextOf("InstructionText").text, "去机场");
    EXPECT_EQ(Gc().ObjectivesLeft, 1);
    EXPECT_THAT(OneShots(), IsEmpty());

    Game().TaskComplete();
    const double won_at = engine().time().now();
    EXPECT_FALSE(Active("FinishPoint1"));
    EXPECT_FALSE(Active("BGMusic"));
    EXPECT_THAT(OneShots(), ElementsAre("level_complete"));
    RunTo(won_at + 1.95);
    EXPECT_FALSE(Active("LevelComplete"));
    EXPECT_THAT(Sent(), IsEmpty());
    RunTo(won_at + 2.0);
    EXPECT_TRUE(Active("LevelComplete"));
    EXPECT_FALSE(Active("FinalComplete"));
    EXPECT_THAT(Sent(), ElementsAre("OpenOpenLevelCompletePanel"));
    EXPECT_FLOAT_EQ(engine().time().scale(), 0);
}

TEST_F(OutcomeTest, UnlockingHappensOnlyForTheHighestLevelBelowTheLast) {
    struct Case {
        int unlocked;
        int level;
        int unlocked_after;
        const char* panel;
        const char* message;
    };
    for (const Case& c : {Case{3, 3, 4, "LevelComplete", "OpenOpenLevelCompletePanel"},
                          Case{4, 2, 4, "LevelComplete", "OpenOpenLevelCompletePanel"},
                          Case{8, 8, 8, "FinalComplete", "OpenOpenFinalCompletePanel"}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " of " << c.unlocked);
        NewRun();
        SaveUnlocked(c.unlocked);
        SetObjectives(c.level, 1);
        Start(c.level);
        ASSERT_EQ(SaveData::Instance(engine())->Level, c.unlocked);
        Sent().clear();

        Game().TaskComplete();
        // Saved inside the report, before the panel.
        EXPECT_EQ(SaveData::Instance(engine())->Level, c.unlocked_after);
        EXPECT_EQ(UnlockedOnDisk(), c.unlocked_after);
        EXPECT_FALSE(Active(c.panel));
        RunFor(2.0);
        EXPECT_TRUE(Active(c.panel));
        EXPECT_THAT(Sent(), ElementsAre(c.message));
    }
}

TEST_F(OutcomeTest, TwentySecondCountdownTurnsRedAndLosesAtZero) {
    SetTimed(2, 0, 20);
    Start(2);
    te::Text& text = TextOf("TimerText");
    EXPECT_EQ(text.text, "00:19");
    EXPECT_EQ(text.color, kYellow);
    RunTo(3.0);
    EXPECT_EQ(text.text, "00:16");
    EXPECT_EQ(text.color, kYellow);
    EXPECT_FALSE(Active("CountDown"));
    RunTo(4.0);
    EXPECT_EQ(text.text, "00:15");
    EXPECT_EQ(text.color, kRed);
    EXPECT_TRUE(Active("CountDown"));
    RunTo(18.0);
    EXPECT_EQ(text.text, "00:01");
    EXPECT_EQ(Game().GameStatus, "");
    Sent().clear();

    RunTo(19.0);
    EXPECT_EQ(text.text, "00:00");
    EXPECT_EQ(text.color, kYellow);
    EXPECT_FALSE(Active("CountDown"));
    EXPECT_EQ(Game().GameStatus, "Loose");
    EXPECT_THAT(OneShots(), ElementsAre("level_failed"));
    EXPECT_FALSE(Active("LevelFailed"));
    RunTo(20.0);
    EXPECT_TRUE(Active("LevelFailed"));
    EXPECT_THAT(Sent(), ElementsAre("OpenOpenFailPanel"));
    EXPECT_FLOAT_EQ(engine().time().scale(), 0);
    EXPECT_FALSE(Gc().is_invoking());
}

TEST_F(OutcomeTest, TimerTextOnPauseCompletionAndZeroTime) {
    // A level whose time is 0 at its first tick shows -1 and is never lost by time.
    SetTimed(2, 0, 0);
    Start(2);
    EXPECT_EQ(TextOf("TimerText").text, "00:-01");
    EXPECT_FLOAT_EQ(Gc().LevelTime, -1);
    RunFor(5.0);
    EXPECT_EQ(TextOf("TimerText").text, "00:-01");
    EXPECT_EQ(Game().GameStatus, "");

    // Paused, the time and the text stand still.
    SetTimed(3, 0, 40);
    Start(3);
    RunFor(2.0);
    EXPECT_EQ(TextOf("TimerText").text, "00:37");
    Game().PauseTimer();
    RunFor(5.0);
    EXPECT_FLOAT_EQ(Gc().LevelTime, 37);
    EXPECT_EQ(TextOf("TimerText").text, "00:37");
    Game().ResumeTimer();
    RunFor(1.0);
    EXPECT_EQ(TextOf("TimerText").text, "00:36");

    // A completion with 12 s left silences the countdown sound.
    Gc().LevelTime = 13;
    RunFor(1.0);
    EXPECT_TRUE(Active("CountDown"));
    Game().TaskComplete();
    Game().TaskComplete();
    EXPECT_FALSE(Active("CountDown"));
}

TEST_F(OutcomeTest, RewardBandsByTimeLeft) {
    // Both bounds of a band are inside it. Timed at 100 s, the seconds left are the percentage,
    // so every bound is hit exactly; above every band the amount is the one left before (0).
    struct Case {
        int minutes, seconds;
        float left;
        const char* line;
    };
    for (const Case& c :
         {Case{1, 0, 30, "Reward # 0-> 100 Coins"}, Case{1, 0, 29, "Reward # 0-> 50 Coins"},
          Case{1, 40, 49, "Reward # 0-> 50 Coins"}, Case{1, 40, 50, "Reward # 0-> 100 Coins"},
          Case{1, 40, 90, "Reward # 0-> 100 Coins"}, Case{1, 40, 91, "Reward # 0-> 0 Coins"}}) {
        SCOPED_TRACE(std::to_string(c.left) + " s left: " + c.line);
        log().clear();
        SetTimed(2, c.minutes, c.seconds);
        LevelJson(2)["GiveReward"] = true;
        LevelJson(2)["RewardLevels"] = Json::parse(R"([
            {"MinTime": 0, "MaxTime": 49, "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 50}]},
            {"MinTime": 50, "MaxTime": 90, "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 100}]}])");
        Start(2);
        Game().PauseTimer();
        Gc().LevelTime = c.left;
        Game().TaskComplete();
        Game().TaskComplete();
        EXPECT_TRUE(log().contains(te::LogLevel::info, c.line));
    }
}

TEST_F(OutcomeTest, RewardDataThatDoesNotFitIsReported) {
    LevelJson(3)["GiveReward"] = true;
    SetObjectives(3, 1);
    // Only one band: level 3 has no reference band of its own.
    LevelJson(3)["RewardLevels"] = Json::parse(
        R"([{"MinTime": 0, "MaxTime": 100, "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 5}]}])");
    Start(3);
    Game().TaskComplete();
    EXPECT_TRUE(log().contains(te::LogLevel::error,
                               "No reward band for Level->3 has been defined in the inspector !"));
    // The outcome goes on without rewards.
    RunFor(2.0);
    EXPECT_TRUE(Active("LevelComplete"));

    // A reference band without slots.
    LevelJson(2)["GiveReward"] = true;
    SetObjectives(2, 1);
    LevelJson(2)["RewardLevels"] = Json::parse(
        R"([{"MinTime": 0, "MaxTime": 100, "RewardInfo": []},
            {"MinTime": 0, "MaxTime": 100, "RewardInfo": []}])");
    Start(2);
    Game().TaskComplete();
    EXPECT_TRUE(
        log().contains(te::LogLevel::error, "No rewards have been defined in the inspector !"));
}

TEST_F(OutcomeTest, LossDuringTheWinDelayStartsASecondRoutine) {
    Start(2);
    Game().TaskComplete();
    Game().TaskComplete();
    RunFor(0.5);
    Sent().clear();
    Game().GameLoose();
    // The count is 0, so the check takes the completion branch again.
    EXPECT_THAT(OneShots(), ElementsAre("level_complete", "level_complete"));
    // The failure routine waits 1 s, the completion one had 1.5 s left: the failure panel
    // comes first and its freeze holds the completion routine where it stands.
    RunFor(1.0);
    EXPECT_TRUE(Active("LevelFailed"));
    EXPECT_THAT(Sent(), ElementsAre("OpenOpenFailPanel"));
    Frames(200);
    EXPECT_FALSE(Active("LevelComplete"));
    EXPECT_THAT(Sent(), ElementsAre("OpenOpenFailPanel"));
}

TEST_F(OutcomeTest, ReportsOnALevelWithoutObjectives) {
    SetObjectives(2, 0);
    Start(2);
    log().clear();
    // A completion makes the count negative and is ignored.
    Game().TaskComplete();
    EXPECT_THAT(OneShots(), IsEmpty());
    // A loss with the count back at 0 takes the count-0 branch, and the routine fails it.
    Game().Objectives = 0;
    Game().GameLoose();
    EXPECT_TRUE(log().contains(te::LogLevel::warning,
                               "No Objectives have been defined in the inspector !"));
    EXPECT_THAT(OneShots(), ElementsAre("level_complete"));
    RunFor(1.0);
    EXPECT_TRUE(Active("LevelFailed"));
    EXPECT_FALSE(Active("LevelComplete"));
}

}  // namespace
}  // namespace level_test
