/*
 * Tests the vehicle selection screen with scenes generated from short lists of numbers. Each
 * Vehicle becomes an entry in the controller's Players list and an object in the scene, and
 * open_with places the scene among marker scenes, sets the progress and opens it. The tests then
 * browse and leave mainly through the buttons, and read the outcome from the controller, the bars
 * and the objects on show. Locking, both ends of the list, the load into the game and the way back
 * are covered.
 */
#include "frontend/velk_player_selection.h"
#include "frontend_test.h"

namespace frontend_test {
namespace {

// The order of the fields matters, since the tests fill them by position: {80, 60, 70, 4, "..."}
// needs level 4.
struct Vehicle {
    int speed, handling, acceleration, required;
    std::string info;
};

// Vehicle i gets the id "car" plus i, also used as its object name, so a test can look up "car0"
// directly. `info` goes into the JSON unescaped and must not contain quotes or backslashes.
std::string selection_scene(const std::vector<Vehicle>& vehicles) {
    std::string players;
    std::vector<std::string> objects;
    for (size_t i = 0; i < vehicles.size(); ++i) {
        const Vehicle& v = vehicles[i];
        const std::string id = "car" + std::to_string(i);
        // The comma goes before each entry but the first, which keeps the array valid for a single
        // vehicle. Doubled braces are how fmt writes a literal brace.
        players +=
            (i ? ", " : "") + fmt::format(
                                  R"({{"Name": "{}", "Info": "{}", "PlayerObject": "{}",
            "Speed": {}, "Handling": {}, "Acceleration": {}, "LevelRequired": {}}})",
                                  id, v.info, id, v.speed, v.handling, v.acceleration, v.required);
        objects.push_back(R"({"id": ")" + id + R"(", "name": ")" + id + R"("})");
    }
    // Joined with plus signs rather than formatted, so the braces in this part are single.
    objects.push_back(R"({"id": "selector", "name": "Selector", "components": [{"type":
        "Velk_PlayerSelection", "PreviousScene": "LevelSelection", "NextScene": "GamePlay",
        "Players": [)" +
                      players +
                      R"(], "Selection_UI": {"LoadingScreen": "loading", "FillBar": "bar",
        "Speed_Bar": "speed", "Handling_Bar": "handling", "Acceleration_Bar": "acceleration",
        "InfoText": "info", "PlayBtn": "play", "NextBtn": "next", "PrevBtn": "prev"}}]})");
    for (const char* bar : {"speed", "handling", "acceleration"})
        objects.push_back(fmt::format(
            R"({{"id": "{0}", "name": "{0}", "components": [{{"type": "Image"}}]}})", bar));
    objects.push_back(R"({"id": "loading", "name": "Loading"})");
    objects.push_back(
        R"({"id": "bar", "name": "Bar", "parent": "loading", "components": [{"type": "Slider"}]})");
    objects.push_back(
        R"({"id": "info", "name": "Info", "components": [{"type": "Text", "text": "x"}]})");
    // Ties each button to the controller's handler; the ids for play, next and prev must match
    // those in Selection_UI above.
    for (const auto& [id, op] : std::vector<std::pair<std::string, std::string>>{
             {"play", "PlayLevel"}, {"next", "Next"}, {"prev", "Previous"}, {"back", "BackBtn"}})
        objects.push_back(fmt::format(R"({{"id": "{0}", "name": "{0}", "components": [{{"type":
            "Button", "on_click": [{{"target": "selector", "op": "{1}"}}]}}]}})",
                                      id, op));
    return scene_of(objects);
}

class PlayerSelectionTest : public FrontEndTest {
  protected:
    void open_with(const std::vector<Vehicle>& vehicles, int progress_level,
                   int async_load_frames = 4) {
        // The order of this list sets the build positions, counted from 0: PlayerSelection 0,
        // LevelSelection 1, Filler 2, GamePlay 3.
        build({{"PlayerSelection", selection_scene(vehicles)},
               {"LevelSelection", marker_scene("LevelSelection")},
               {"Filler", marker_scene("Filler")},  // so that GamePlay is at position 3
               {"GamePlay", marker_scene("GamePlay")}},
              async_load_frames);
        // Has to follow build, which brings a new engine, and precede open, where the screen first
        // looks at the progress.
        SaveData::Instance(engine()) = std::make_unique<SaveData>();
        SaveData::Instance(engine())->Level = progress_level;
        GameManager::Instance(engine()).Initialized = true;
        open("PlayerSelection");
    }
    Velk_PlayerSelection& selector() { return component<Velk_PlayerSelection>("Selector"); }
    float fill(const char* bar) { return component<te::Image>(bar).fill(); }
    bool shown(const char* object) { return find(object).active_self(); }
};

// A vehicle is locked when its required level is greater than the progress. At progress 3, one
// that needs 3 is open and one that needs 4 is locked, with its info text shown and play disabled.
TEST_F(PlayerSelectionTest, AVehicleIsLockedOnlyAboveTheProgressLevel) {
    open_with({{50, 100, 0, 3, ""}, {80, 60, 70, 4, "通过第3关后解锁"}}, 3);
    EXPECT_FALSE(selector().Players[0].Locked);
    EXPECT_EQ(component<te::Text>("Info").text, "");
    EXPECT_TRUE(component<te::Button>("play").interactable);
    // A stat of 50 fills half its bar.
    EXPECT_FLOAT_EQ(fill("speed"), 0.5f);
    EXPECT_FLOAT_EQ(fill("handling"), 1.0f);
    EXPECT_FLOAT_EQ(fill("acceleration"), 0.0f);

    ASSERT_TRUE(press("next"));
    EXPECT_TRUE(selector().Players[1].Locked);
    EXPECT_EQ(component<te::Text>("Info").text, "通过第3关后解锁");
    EXPECT_FALSE(component<te::Button>("play").interactable);
    EXPECT_FALSE(press("play"));
    // Bars are updated on browsing even for a locked vehicle: 80 of 100 gives 0.8.
    EXPECT_FLOAT_EQ(fill("speed"), 0.8f);

    // Going back must undo the lock display, so both the play button and the text are checked
    // again.
    ASSERT_TRUE(press("prev"));
    EXPECT_TRUE(component<te::Button>("play").interactable);
    EXPECT_EQ(component<te::Text>("Info").text, "");
}

// Previous is hidden on the first vehicle and Next on the last, so a list of one shows neither.
TEST_F(PlayerSelectionTest, BrowsingStopsAtBothEnds) {
    struct Case {
        const char* name;
        size_t count;
        int nexts;  // presses of Next from the first vehicle
        bool prev, next;
    };
    const Case cases[] = {
        {"one vehicle", 1, 0, false, false},
        {"first of three", 3, 0, false, true},
        {"middle of three", 3, 1, true, true},
        {"last of three", 3, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_with(std::vector<Vehicle>(c.count, Vehicle{10, 10, 10, 1, ""}), 1);
        for (int i = 0; i < c.nexts; ++i)
            ASSERT_TRUE(press("next"));
        // `current` counts from 0, so it equals the number of presses: two presses among three
        // vehicles give 2.
        EXPECT_EQ(selector().current, c.nexts);
        EXPECT_EQ(shown("prev"), c.prev);
        EXPECT_EQ(shown("next"), c.next);
        // Checks all the vehicles, so that one left visible after browsing is caught too.
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(shown(("car" + std::to_string(i)).c_str()), static_cast<int>(i) == c.nexts);
    }
    // A call past the end (not through the hidden button) keeps the last vehicle on show.
    selector().Next();
    EXPECT_EQ(selector().current, 2);
}

TEST_F(PlayerSelectionTest, PlayStoresTheVehicleAndLoadsBuildPositionThree) {
    open_with({{10, 10, 10, 1, ""}, {20, 20, 20, 1, ""}}, 1, /*async_load_frames=*/20);
    ASSERT_TRUE(press("next"));
    ASSERT_TRUE(press("play"));
    // The index in the list is stored, counted from 0, so the second vehicle is 1.
    EXPECT_EQ(GameManager::Instance(engine()).CurrentPlayer, 1);
    EXPECT_TRUE(shown("Loading"));
    frames(18);
    // The bar trails the 20-frame load by one frame: 17/20 = 0.85 here, then 18/20 = 0.9, which is
    // shown as 1.
    EXPECT_FLOAT_EQ(component<te::Slider>("Bar").value(), 0.85f);
    frames(1);
    EXPECT_FLOAT_EQ(component<te::Slider>("Bar").value(), 1.0f);
    frames(1);
    EXPECT_EQ(scene().name(), "GamePlay");
    EXPECT_EQ(scene().build_index(), 3);
    EXPECT_EQ(sent(), std::vector<std::string>{"LoadGamePlay"});  // the screen itself says nothing
}

TEST_F(PlayerSelectionTest, BackOpensThePreviousScene) {
    open_with({{10, 10, 10, 1, ""}}, 1);
    ASSERT_TRUE(press("back"));
    // The scene is replaced at the end of the frame, so the name is checked one frame after the
    // press.
    frames(1);
    EXPECT_EQ(scene().name(), "LevelSelection");
    EXPECT_EQ(sent(), std::vector<std::string>{"LoadLevelSelection"});
}

}  // namespace
}  // namespace frontend_test
