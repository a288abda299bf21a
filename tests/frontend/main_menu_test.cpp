/*
 * Checks how the main menu loads, creates and resets the saved progress, and how it leads on to
 * the level selection. Opening the menu is what reads or writes the save file, so a test that
 * needs a certain file stores it before calling open. Progress lives in two places, the record in
 * memory and the file on disk, and the tests look at both because one can change without the
 * other. The closing test uses the plain fixture and opens all three front-end screens in turn.
 */
#include "frontend_test.h"
#include "state/save_file.h"

namespace frontend_test {
namespace {

// Neither panel is marked inactive here, so finding them closed after open shows that the menu
// closed them.
const std::string kMenu = scene_of({
    R"({"id": "menu", "name": "Menu", "components": [{"type": "Velk_MainMenu",
        "NextScene": "LevelSelection", "HelpScreen": "help", "ExitDialogue": "exit"},
        {"type": "Velk_StoreManager"}]})",
    R"({"id": "help", "name": "Help"})",
    R"({"id": "exit", "name": "Exit"})",
    R"({"id": "play", "name": "PlayButton", "components": [{"type": "Button",
        "on_click": [{"target": "menu", "op": "PlayBtn"}]}]})",
    R"({"id": "reset", "name": "ResetButton", "components": [{"type": "Button",
        "on_click": [{"target": "menu", "op": "ResetSaveData"}]}]})",
});

class MainMenuTest : public FrontEndTest {
  protected:
    MainMenuTest() {
        build({{"MainMenu", kMenu}, {"LevelSelection", marker_scene("LevelSelection")}});
    }
    std::string save_path() const { return data_file("SavedGame.gd"); }
    // ASSERT_TRUE leaves just this helper when it fails, not the calling test, which runs on with
    // a recorded failure.
    void store_level(int level) {
        SaveData data;
        data.Level = level;
        std::string error;
        ASSERT_TRUE(write_save_file(save_path(), data, error)) << error;
    }
    // Reads the file rather than the record in memory. It uses EXPECT because gtest's ASSERT
    // macros return without a value and so do not fit a function returning int.
    int stored_level() const {
        const SaveFileRead read = read_save_file(save_path());
        EXPECT_TRUE(read.ok) << read.error;
        return read.data.Level;
    }
};

TEST_F(MainMenuTest, FirstStartWritesTheDefaultProgressAndClosesThePanels) {
    open("MainMenu");
    EXPECT_TRUE(GameManager::Instance(engine()).Initialized);
    EXPECT_TRUE(
        log().contains(te::LogLevel::info, "New Game Creation Successful --> " + save_path()));
    // Read back from disk, since the log line alone would not prove that a usable file was
    // written.
    const SaveFileRead read = read_save_file(save_path());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.data.Level, 1);
    EXPECT_EQ(read.data.Coins, 0);
    EXPECT_FALSE(read.data.RemoveAds);
    EXPECT_FALSE(find("Help").active_self());
    EXPECT_FALSE(find("Exit").active_self());
}

TEST_F(MainMenuTest, TheFileIsReadOncePerProcess) {
    store_level(5);
    open("MainMenu");
    EXPECT_EQ(SaveData::Instance(engine())->Level, 5);
    EXPECT_TRUE(log().contains("Game Load Successful --> " + save_path()));
    // The file now says 2 while memory still says 5; a second read would bring the 2 in.
    store_level(2);  // changed behind the game's back
    // Without clearing, the load message of the first open would still be found by the last check.
    log().clear();
    open("MainMenu");
    EXPECT_EQ(SaveData::Instance(engine())->Level, 5);
    EXPECT_FALSE(log().contains("Game Load Successful --> " + save_path()));
}

TEST_F(MainMenuTest, PlayOpensTheNextSceneAndTellsTheHost) {
    open("MainMenu");
    ASSERT_TRUE(press("PlayButton"));
    EXPECT_EQ(scene().name(), "MainMenu");  // replaced at the end of the frame
    frames(1);
    EXPECT_EQ(scene().name(), "LevelSelection");
    EXPECT_EQ(sent(), (std::vector<std::string>{"OpenSelectLevel", "LoadLevelSelection"}));
}

TEST_F(MainMenuTest, ResetWritesAFreshRecordWithOrWithoutAFile) {
    for (const bool with_file : {true, false}) {
        SCOPED_TRACE(with_file ? "with a file at level 6" : "without a file");
        // A new start of the game each time: a new engine, nothing loaded yet.
        build({{"MainMenu", kMenu}, {"LevelSelection", marker_scene("LevelSelection")}});
        // Drops a file left by the round before. Removing a path that does not exist just returns
        // false, so this needs no check first.
        std::filesystem::remove(save_path());
        if (with_file) store_level(6);
        open("MainMenu");
        std::filesystem::remove(save_path() + ".bak");
        // Opening the menu with no file creates one, so the case without a file has to delete it
        // again here, after open and before the reset.
        if (!with_file) std::filesystem::remove(save_path());
        log().clear();
        ASSERT_TRUE(press("ResetButton"));
        EXPECT_EQ(stored_level(), 1);
        EXPECT_EQ(SaveData::Instance(engine())->Level, 1);
        EXPECT_TRUE(GameManager::Instance(engine()).Initialized);
        EXPECT_TRUE(log().contains("New Game Creation Successful --> " + save_path()));
        // A missing file is a normal situation for a reset: no warning or error may be logged in
        // either round.
        for (const auto& e : log().entries())
            EXPECT_EQ(e.level, te::LogLevel::info) << e.text;
    }
}

TEST_F(MainMenuTest, TheBackKeyDoesNothing) {
    open("MainMenu");
    engine().input().key_down(te::Key::Escape);
    // Several frames, so that a reaction to the key that takes effect at the end of a frame would
    // be seen.
    frames(3);
    EXPECT_EQ(scene().name(), "MainMenu");
    EXPECT_FALSE(engine().quit_requested());
}

// Every front-end screen runs at normal speed with sound, whatever a level left behind.
TEST_F(FrontEndTest, ScreensUndoAFrozenSilentLevel) {
    // These controllers get no buttons, bars or panels, so the screens also have to open with
    // those references unset.
    const std::string level_selection = scene_of({R"({"id": "s", "name": "S", "components":
        [{"type": "Velk_LevelSelection"}]})"});
    const std::string player_selection = scene_of({R"({"id": "s", "name": "S", "components":
        [{"type": "Velk_PlayerSelection", "Players": [{"Name": "a"}]}]})"});
    build({{"MainMenu", kMenu},
           {"LevelSelection", level_selection},
           {"PlayerSelection", player_selection}});
    for (const char* screen : {"MainMenu", "LevelSelection", "PlayerSelection"}) {
        SCOPED_TRACE(screen);
        // Set again for each screen, because the screen before has just restored both; done once,
        // the later two would pass without doing anything.
        engine().time().set_scale(0);
        engine().audio().set_paused(true);
        open(screen);
        EXPECT_EQ(engine().time().scale(), 1.0f);
        EXPECT_FALSE(engine().audio().paused());
    }
}

}  // namespace
}  // namespace frontend_test
