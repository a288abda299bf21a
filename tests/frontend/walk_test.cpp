#include "frontend_test.h"
#include "level/velk_game_controller.h"

namespace frontend_test {
namespace {

class ShippedWalk : public FrontEndTest {
  protected:
    // Runs frames until the named scene is the active one (at most `limit` frames).
    bool reach(const std::string& name, int limit = 400) {
        for (int i = 0; i < limit && scene().name() != name; ++i)
            frames(1);
        return scene().name() == name;
    }
};

// From build position 0 to level 1 of the gameplay scene with the player's presses, and
// every message the host hears on the way, in order.
TEST_F(ShippedWalk, FromLaunchToTheFirstLevel) {
    shipped();
    open(0);
    ASSERT_EQ(scene().name(), "Splash");
    run_for(12.0 - kFrame);
    EXPECT_EQ(scene().name(), "Splash");
    ASSERT_TRUE(reach("Sample", 1));  // the splash's 12 s
    run_for(1.5 - kFrame);
    EXPECT_EQ(scene().name(), "Sample");
    ASSERT_TRUE(reach("MainMenu", 1));  // the consent's 1.5 s
    EXPECT_TRUE(GameManager::Instance(engine()).Initialized);

    ASSERT_TRUE(press("PlayButton"));
    ASSERT_TRUE(reach("LevelSelection", 1));
    EXPECT_FALSE(press("2"));  // a new player has only the first level
    ASSERT_TRUE(press("1"));
    EXPECT_TRUE(find("LoadingScreen").active_self());
    ASSERT_TRUE(reach("PlayerSelection"));
    EXPECT_FALSE(press("PrevButton"));  // hidden on the first vehicle
    ASSERT_TRUE(press("PlayButton"));
    ASSERT_TRUE(reach("GamePlay"));
    frames(2);

    EXPECT_EQ(scene().build_index(), 3);
    EXPECT_EQ(GameManager::Instance(engine()).CurrentLevel, 1);
    EXPECT_EQ(GameManager::Instance(engine()).CurrentPlayer, 0);
    EXPECT_EQ(GameManager::Instance(engine()).SessionStatus, 1);
    EXPECT_EQ(scene().first_component<Velk_GameController>()->Current, 1);
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          "LoadSplash",
                          "LoadMainScene",
                          "LoadMainMenu",
                          "OpenSelectLevel",
                          "LoadLevelSelection",
                          "Click1Level",
                          "LoadPlayerSelection",
                          "LoadGamePlay",
                      }));
    // The splash left one daily reminder; the menu did not sign in (left before 2 s).
    EXPECT_EQ(notifications->pending.size(), 1u);
    EXPECT_EQ(social->sign_in_requests, 0);
    for (const auto& e : log().entries())
        EXPECT_NE(e.level, te::LogLevel::error) << e.text;
}

// Each shipped level button starts its own level and names it to the host.
TEST_F(ShippedWalk, EveryLevelButtonStartsItsLevel) {
    shipped();
    SaveData::Instance(engine()) = std::make_unique<SaveData>();
    SaveData::Instance(engine())->Level = 8;
    GameManager::Instance(engine()).Initialized = true;
    for (int level = 1; level <= 8; ++level) {
        SCOPED_TRACE(level);
        open("LevelSelection");
        clear_sent();
        ASSERT_TRUE(press(std::to_string(level)));
        EXPECT_EQ(GameManager::Instance(engine()).CurrentLevel, level);
        ASSERT_TRUE(reach("PlayerSelection"));
        EXPECT_EQ(sent(), (std::vector<std::string>{"Click" + std::to_string(level) + "Level",
                                                    "LoadPlayerSelection"}));
    }
}

TEST_F(ShippedWalk, BackButtonsReturnAndTheSecondVehicleUnlocksAtLevelFour) {
    shipped();
    open("MainMenu");
    ASSERT_TRUE(press("PlayButton"));
    ASSERT_TRUE(reach("LevelSelection", 1));
    ASSERT_TRUE(press("BackButton"));
    ASSERT_TRUE(reach("MainMenu", 1));

    for (const int progress : {3, 4}) {
        SCOPED_TRACE(progress);
        SaveData::Instance(engine())->Level = progress;
        open("PlayerSelection");
        ASSERT_TRUE(press("NextButton"));
        EXPECT_EQ(component<te::Button>("PlayButton").interactable, progress >= 4);
        EXPECT_EQ(component<te::Text>("InfoText").text,
                  progress >= 4 ? "" : "通过第3关后解锁越野车");
        EXPECT_TRUE(find("Vehicle1").active_self());
        EXPECT_FALSE(find("Vehicle0").active_self());
    }
    ASSERT_TRUE(press("BackButton"));
    ASSERT_TRUE(reach("LevelSelection", 1));
}

}  // namespace
}  // namespace frontend_test
