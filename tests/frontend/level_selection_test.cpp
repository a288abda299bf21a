/*
 * Runs the level selection screen in a small scene written as JSON: four level buttons, a back
 * button and a loading cover with its bar. Each test goes through the same order: build the
 * scenes, set the player's progress on the engine, then open the screen. The results are read from
 * the buttons, from GameManager, and from the list of messages sent to the host. Frames are
 * stepped by hand, so a test can look at the screen before, during and after a scene change.
 */
#include "frontend/velk_level_selection.h"
#include "frontend_test.h"

namespace frontend_test {
namespace {

// Four level buttons named by their number; `extra` adds fields to the controller.
std::string selection_scene(const std::string& extra = "", bool second_authored_off = false) {
    std::vector<std::string> objects = {
        R"({"id": "selector", "name": "Selector", "components": [{"type": "Velk_LevelSelection",
            "PreviousScene": "MainMenu", "NextScene": "PlayerSelection", "LoadingScreen": "loading",
            "FillBar": "bar", "LevelButtons": ["1", "2", "3", "4"])" +
            extra + "}]}",
        R"({"id": "loading", "name": "Loading"})",
        R"({"id": "bar", "name": "Bar", "parent": "loading", "components": [{"type": "Slider"}]})",
        R"({"id": "back", "name": "Back", "components": [{"type": "Button",
            "on_click": [{"target": "selector", "op": "BackBtn"}]}]})",
    };
    // The number serves as id, name and PlayLevel argument at once: n = 3 gives an object "3" that
    // calls PlayLevel with 3. The ids have to match the LevelButtons list above.
    for (int n = 1; n <= 4; ++n) {
        const std::string id = std::to_string(n);
        const bool off = second_authored_off && n == 2;
        objects.push_back(
            R"({"id": ")" + id + R"(", "name": ")" + id +
            R"(", "components": [{"type": "Button", "interactable": )" + (off ? "false" : "true") +
            R"(, "on_click": [{"target": "selector", "op": "PlayLevel", "arg": )" + id + "}]}]}");
    }
    return scene_of(objects);
}

class LevelSelectionTest : public FrontEndTest {
  protected:
    // Call it after build and before open, since it writes to the current engine and the screen
    // takes its state from there. The record is replaced whole, so fields other than Level hold
    // their defaults.
    void progress(int level) {
        SaveData::Instance(engine()) = std::make_unique<SaveData>();
        SaveData::Instance(engine())->Level = level;
        GameManager::Instance(engine()).Initialized = true;
    }
    // Entry 0 belongs to level 1, so the list compares directly with the expected one of a case.
    std::vector<bool> usable() {
        std::vector<bool> out;
        for (const char* n : {"1", "2", "3", "4"})
            out.push_back(component<te::Button>(n).interactable);
        return out;
    }
    Velk_LevelSelection& selector() { return component<Velk_LevelSelection>("Selector"); }
    float bar() { return component<te::Slider>("Bar").value(); }
};

// Button n stays usable while n is at most Level: Level 3 leaves 1 to 3 on and turns 4 off. Level
// 9 with four buttons checks that progress past the end of the list is harmless. Unlocking never
// turns on a button that the scene itself switched off.
TEST_F(LevelSelectionTest, ButtonsBeyondTheProgressAreDisabled) {
    struct Case {
        const char* name;
        int level;
        bool locked;
        bool second_authored_off;
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"new player", 1, true, false, {true, false, false, false}},
        {"level 3", 3, true, false, {true, true, true, false}},
        {"progress equal to the count", 4, true, false, {true, true, true, true}},
        {"progress beyond the count", 9, true, false, {true, true, true, true}},
        {"not locked", 1, false, false, {true, true, true, true}},
        {"an unlocked button the scene disabled stays so",
         4,
         true,
         true,
         {true, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh build for each case keeps button states from the previous one out. For locked
        // cases the field is left out entirely, so they rest on the controller's default.
        build({{"LevelSelection",
                selection_scene(c.locked ? "" : R"(, "Locked": false)", c.second_authored_off)}});
        progress(c.level);
        open("LevelSelection");
        EXPECT_EQ(usable(), c.expected);
    }
}

TEST_F(LevelSelectionTest, ALevelButtonRecordsTheChoiceAndLoadsBehindTheBar) {
    build({{"LevelSelection", selection_scene()}, {"PlayerSelection", marker_scene("Next")}},
          /*async_load_frames=*/20);
    progress(4);
    open("LevelSelection");
    EXPECT_FALSE(find("Loading").active_self());
    ASSERT_TRUE(press("3"));
    // The 3 comes from the name of the selected button, not from the PlayLevel argument; with
    // nothing selected the text shrinks to "ClickLevel".
    EXPECT_EQ(sent(), std::vector<std::string>{"Click3Level"});
    EXPECT_EQ(GameManager::Instance(engine()).CurrentLevel, 3);
    EXPECT_EQ(GameManager::Instance(engine()).SessionStatus, 1);
    EXPECT_TRUE(find("Loading").active_self());
    // An ASSERT, because the frame counts below mean nothing unless a load is running.
    ASSERT_TRUE(selector().async);

    // The bar follows the load a frame behind, and shows 1 from 0.9 on.
    frames(18);
    // One frame behind a 20-frame load: after 18 frames the bar shows 17/20 = 0.85.
    EXPECT_FLOAT_EQ(bar(), 0.85f);
    frames(1);
    // The next value would be 18/20 = 0.9, which is already shown as full, one frame before the
    // scene changes.
    EXPECT_FLOAT_EQ(bar(), 1.0f);
    EXPECT_EQ(scene().name(), "LevelSelection");
    frames(1);
    EXPECT_EQ(scene().name(), "PlayerSelection");
    EXPECT_EQ(sent(), (std::vector<std::string>{"Click3Level", "LoadNext"}));
}

TEST_F(LevelSelectionTest, ALockedButtonDoesNothing) {
    build({{"LevelSelection", selection_scene()}, {"PlayerSelection", marker_scene("Next")}});
    progress(1);
    open("LevelSelection");
    // The press is refused by the button itself, so PlayLevel does not run; the frames that follow
    // give an unwanted load time to show.
    EXPECT_FALSE(press("2"));
    frames(10);
    EXPECT_EQ(scene().name(), "LevelSelection");
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(GameManager::Instance(engine()).CurrentLevel, 1);
}

TEST_F(LevelSelectionTest, BackReturnsAndTellsTheHost) {
    build({{"LevelSelection", selection_scene()}, {"MainMenu", marker_scene("MainMenu")}});
    progress(1);
    open("LevelSelection");
    engine().input().key_down(te::Key::Escape);  // the back key is not the Back button
    frames(2);
    EXPECT_EQ(scene().name(), "LevelSelection");
    ASSERT_TRUE(press("Back"));
    // The change of scene takes effect at the end of a frame, hence one step before looking.
    frames(1);
    EXPECT_EQ(scene().name(), "MainMenu");
    EXPECT_EQ(sent(), (std::vector<std::string>{"CloseSelectLevel", "LoadMainMenu"}));
}

TEST_F(LevelSelectionTest, WithoutASelectedButtonTheLevelIsReportedWithoutAName) {
    build({{"LevelSelection", selection_scene()}, {"PlayerSelection", marker_scene("Next")}});
    progress(1);
    open("LevelSelection");
    engine().ui().set_selected(nullptr);
    // Called directly, because pressing a button would bring a selection with it. The missing name
    // costs a warning, but the level is still reported.
    selector().PlayLevel(1);
    EXPECT_EQ(sent(), std::vector<std::string>{"ClickLevel"});
    EXPECT_TRUE(log().contains(te::LogLevel::warning,
                               "Velk_LevelSelection: PlayLevel(1) without a selected button"));
    EXPECT_EQ(GameManager::Instance(engine()).CurrentLevel, 1);
}

// A next scene that cannot load leaves the screen usable instead of behind the cover.
TEST_F(LevelSelectionTest, AFailedLoadUncoversTheScreen) {
    build({{"LevelSelection", selection_scene()}});  // no PlayerSelection in the build list
    progress(1);
    open("LevelSelection");
    // The press itself succeeds; it is the load behind it that fails, and the cover and `async`
    // must both be reset afterwards.
    ASSERT_TRUE(press("1"));
    frames(2);
    EXPECT_EQ(scene().name(), "LevelSelection");
    EXPECT_FALSE(find("Loading").active_self());
    EXPECT_FALSE(selector().async);
    EXPECT_TRUE(
        log().contains(te::LogLevel::error, "scene 'PlayerSelection' is not in the build list"));
}

}  // namespace
}  // namespace frontend_test
