// The in-level buttons: pause, resume, retry, next level, main menu and the revival.
#include <gmock/gmock.h>

#include "level_test.h"

namespace level_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kRewardKey = "RewardResurrectionCharacter";

class CommandsTest : public LevelTest {
  public:
    // The host reports the earned reward; the receiver runs it at the start of the next frame.
    void HostAnswers() {
        engine().post_call("AndroidMsgReceiver", "GetAndroidMsg", kRewardKey);
        Frames(1);
    }
    // Loses the current level and lets the failure panel come up.
    void LoseAndShowPanel() {
        Game().GameLoose();
        RunFor(1.0);
        ASSERT_TRUE(Active("LevelFailed"));
    }
};

TEST_F(CommandsTest, NextLevelLoadsTheNextOneUntilTheLast) {
    struct Case {
        int level;
        int level_after;
        bool loads;
    };
    for (const Case& c : {Case{3, 4, true}, Case{8, 8, false}}) {
        SCOPED_TRACE(c.level);
        Start(c.level);
        Sent().clear();
        Gc().NextLevel();
        EXPECT_EQ(Game().CurrentLevel, c.level_after);
        EXPECT_EQ(Active("LoadingScreen"), c.loads);
        EXPECT_EQ(engine().scene_load_pending(), c.loads);
        EXPECT_THAT(Sent(), ElementsAre("ClickNextLevel"));
        Frames(2);
        EXPECT_EQ(Gc().Current, c.level_after);  // a fresh scene builds it
    }
}

TEST_F(CommandsTest, RetryAndMainMenuLeaveTheScene) {
    Start(5);
    const te::SceneObject* before = &Find("GameController");
    Sent().clear();
    Gc().RetryLevel();
    EXPECT_TRUE(Active("LoadingScreen"));
    EXPECT_THAT(Sent(), ElementsAre("RestartGame"));
    Frames(2);
    EXPECT_EQ(scene().name(), "GamePlay");
    EXPECT_EQ(scene().build_index(), 1);
    EXPECT_NE(&Find("GameController"), before);
    EXPECT_EQ(Gc().Current, 5);
    EXPECT_EQ(Game().CurrentLevel, 5);

    Sent().clear();
    Gc().MainMenu();
    EXPECT_TRUE(Active("LoadingScreen"));
    EXPECT_THAT(Sent(), ElementsAre("HomeBtn"));
    Frames(1);
    EXPECT_EQ(scene().name(), "MainMenu");
}

TEST_F(CommandsTest, PauseAndResume) {
    SetTimed(2, 0, 30);
    Start(2);
    Sent().clear();
    Gc().PauseGame();
    EXPECT_FLOAT_EQ(engine().time().scale(), 0);
    EXPECT_TRUE(engine().audio().paused());
    Frames(100);
    EXPECT_FLOAT_EQ(Gc().LevelTime, 29);  // the countdown runs on game time
    Gc().ResumeGame();
    EXPECT_FLOAT_EQ(engine().time().scale(), 1);
    EXPECT_FALSE(engine().audio().paused());
    EXPECT_THAT(Sent(), ElementsAre("PauseGame", "ContinueGame"));
    Gc().ShowAds(3);
    EXPECT_THAT(Sent(), ElementsAre("PauseGame", "ContinueGame"));
}

TEST_F(CommandsTest, RevivalRestartsATimedLevelAtItsFullTime) {
    SetTimed(2, 1, 0);
    Start(2);
    Game().TaskComplete();  // one of two done
    Gc().LevelTime = 1;
    RunFor(1.0);  // the tick reaches 0: lost by time
    ASSERT_EQ(Game().GameStatus, "Loose");
    RunFor(1.0);
    ASSERT_TRUE(Active("LevelFailed"));
    ASSERT_FLOAT_EQ(engine().time().scale(), 0);

    Sent().clear();
    Gc().Resuiiection();
    EXPECT_THAT(Sent(), ElementsAre(kRewardKey));
    Frames(20);
    EXPECT_TRUE(Active("LevelFailed"));  // nothing until the host answers

    HostAnswers();
    EXPECT_FALSE(Active("LevelFailed"));
    EXPECT_EQ(Game().GameStatus, "");
    EXPECT_FLOAT_EQ(engine().time().scale(), 1);
    EXPECT_TRUE(Active("Level2"));
    // The first tick ran at once and lowered the full 60 s.
    EXPECT_FLOAT_EQ(Gc().LevelTime, 59);
    EXPECT_EQ(TextOf("TimerText").text, "00:59");
    // The count is what it was before the loss, in step with the live finish point.
    EXPECT_EQ(Game().Objectives, 1);
    EXPECT_TRUE(Active("FinishPoint1"));
    RunFor(1.0);
    EXPECT_FLOAT_EQ(Gc().LevelTime, 58);

    // A repeated answer does not hand out the time again.
    HostAnswers();
    EXPECT_FLOAT_EQ(Gc().LevelTime, 58);

    Game().TaskComplete();
    EXPECT_THAT(OneShots(), ElementsAre("level_failed", "level_complete"));
    RunFor(2.0);
    EXPECT_TRUE(Active("LevelComplete"));
}

TEST_F(CommandsTest, RevivalOfAnUntimedLevelSchedulesNoCountdown) {
    Start(3);
    LoseAndShowPanel();
    Gc().Resuiiection();
    HostAnswers();
    EXPECT_EQ(Game().GameStatus, "");
    EXPECT_FALSE(Gc().is_invoking());
    EXPECT_EQ(Game().Objectives, 2);
}

TEST_F(CommandsTest, RevivalBeforeTheFailurePanelKeepsItAway) {
    Start(3);
    Game().GameLoose();
    Gc().Resuiiection();
    HostAnswers();
    RunFor(3.0);
    EXPECT_FALSE(Active("LevelFailed"));
    EXPECT_FLOAT_EQ(engine().time().scale(), 1);
}

TEST_F(CommandsTest, RevivePlacementRunsOnlyWhileItsObjectExists) {
    // One left by an earlier level is dropped at start-up, even if its owner lives on.
    te::SceneObject& keeper = scene().create_object("Keeper");
    scene().keep_alive(keeper);
    auto& old_owner = keeper.add_component<te::Canvas>();
    int old_runs = 0;
    Game().action = te::OwnedCallback<>(old_owner, [&old_runs] { ++old_runs; });
    Start(3);
    EXPECT_FALSE(Game().action);

    // The water stores one; its object is gone by the time of the revival.
    te::SceneObject& water = scene().create_object("Water");
    int water_runs = 0;
    Game().action =
        te::OwnedCallback<>(water.add_component<te::Canvas>(), [&water_runs] { ++water_runs; });
    LoseAndShowPanel();
    scene().destroy(water);
    Gc().Resuiiection();
    HostAnswers();
    EXPECT_EQ(water_runs, 0);
    EXPECT_EQ(Game().GameStatus, "");

    // A live one runs as the revival's last step.
    te::SceneObject& water2 = scene().create_object("Water2");
    int runs = 0;
    std::string status_seen = "unset";
    Game().action = te::OwnedCallback<>(water2.add_component<te::Canvas>(), [&] {
        ++runs;
        status_seen = GameManager::Instance(engine()).GameStatus;
    });
    LoseAndShowPanel();
    Gc().Resuiiection();
    HostAnswers();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(status_seen, "");
    EXPECT_EQ(old_runs, 0);
}

TEST_F(CommandsTest, RevivalRewardAfterTheSceneWasLeft) {
    struct Case {
        bool bridge_kept;  // the bridge, with its table, outlives the scene
        const char* line;
    };
    for (const Case& c : {Case{true, "奖励回调已失效,已丢弃:RewardResurrectionCharacter"},
                          Case{false, "参数异常或未注册Action:RewardResurrectionCharacter"}}) {
        SCOPED_TRACE(c.bridge_kept);
        NewRun();
        Start(3);
        if (c.bridge_kept) scene().keep_alive(Find("AndroidBridge"));
        LoseAndShowPanel();
        Gc().Resuiiection();
        ASSERT_THAT(Sent(), ::testing::Contains(kRewardKey));
        Gc().MainMenu();
        Frames(1);
        ASSERT_EQ(scene().name(), "MainMenu");
        log().clear();

        HostAnswers();
        EXPECT_TRUE(log().contains(c.line));
        EXPECT_EQ(Game().GameStatus, "Loose");  // nothing of the old level ran
        Frames(5);
        if (c.bridge_kept) scene().destroy(Find("AndroidBridge"));
        Frames(1);
    }
}

}  // namespace
}  // namespace level_test
