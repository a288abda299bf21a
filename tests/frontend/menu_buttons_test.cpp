// The shipped main menu's buttons, pressed as a player presses them: each does what its
// label says, and a dialog that is up takes the pointer and the keys from the menu under it.
#include <algorithm>

#include "frontend_test.h"
#include "platform/core/ui_input.h"
#include "state/save_file.h"

namespace frontend_test {
namespace {

class MenuButtonsTest : public FrontEndTest {
  protected:
    // Opening the menu sends a message of its own; clearing it lets the tests compare the whole
    // list from empty.
    MenuButtonsTest() {
        shipped();
        open("MainMenu");
        clear_sent();
    }
    // Takes the parents into account: a panel that is active under an inactive parent does not
    // count as shown.
    bool shown(const std::string& name) { return find(name).active_in_hierarchy(); }
    // Finds the text anywhere in the list, for checks where earlier messages are still there.
    bool sent_text(const std::string& text) {
        const auto all = sent();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Reads the file, so a reset that touched memory alone, or ran before it was confirmed, is
    // noticed.
    int stored_level() {
        const SaveFileRead read = read_save_file(data_file("SavedGame.gd"));
        EXPECT_TRUE(read.ok) << read.error;
        return read.data.Level;
    }
    const std::string& list_text() { return component<te::Text>("LeaderboardScreenText").text; }
};

TEST_F(MenuButtonsTest, ExitAsksThenTellsTheHostToCloseTheGame) {
    ASSERT_TRUE(press("ExitButton"));
    EXPECT_TRUE(shown("ExitDialogue"));
    EXPECT_TRUE(sent().empty());
    ASSERT_TRUE(press("exitNo"));  // cancelled: nothing leaves
    EXPECT_FALSE(shown("ExitDialogue"));
    EXPECT_TRUE(sent().empty());
    ASSERT_TRUE(press("ExitButton"));
    ASSERT_TRUE(press("exitYes"));
    // The exact list also proves that the cancelled round before sent nothing.
    EXPECT_EQ(sent(), (std::vector<std::string>{"ExitGame"}));
}

TEST_F(MenuButtonsTest, ResetAsksFirstAndConfirmsAfter) {
    // Memory and file both start at 6, so the confirmed reset has to bring each of them down to 1.
    // The record exists here because the constructor has opened the menu.
    SaveData::Instance(engine())->Level = 6;
    std::string error;
    ASSERT_TRUE(write_save_file(data_file("SavedGame.gd"), *SaveData::Instance(engine()), error))
        << error;

    ASSERT_TRUE(press("ResetButton"));
    EXPECT_TRUE(shown("ResetDialogue"));
    EXPECT_EQ(stored_level(), 6);  // only asked so far
    ASSERT_TRUE(press("resetNo"));
    EXPECT_FALSE(shown("ResetDialogue"));
    EXPECT_EQ(stored_level(), 6);
    EXPECT_EQ(SaveData::Instance(engine())->Level, 6);

    ASSERT_TRUE(press("ResetButton"));
    ASSERT_TRUE(press("resetYes"));
    EXPECT_EQ(stored_level(), 1);
    EXPECT_EQ(SaveData::Instance(engine())->Level, 1);
    EXPECT_FALSE(shown("ResetDialogue"));
    EXPECT_TRUE(shown("ResetDone"));
    EXPECT_EQ(component<te::Text>("ResetDoneText").text, "进度已重置，从第1关重新开始。");
    ASSERT_TRUE(press("resetOk"));
    EXPECT_FALSE(shown("ResetDone"));
}

TEST_F(MenuButtonsTest, LeaderboardListsTheLocalBoardEachTimeItOpens) {
    ASSERT_TRUE(press("LeaderboardButton"));
    EXPECT_TRUE(shown("LeaderboardScreen"));
    EXPECT_EQ(list_text(), "还没有成绩。");
    EXPECT_EQ(sent(), (std::vector<std::string>{"OpenRank"}));
    ASSERT_TRUE(press("leaderboardClose"));
    EXPECT_FALSE(shown("LeaderboardScreen"));
    EXPECT_TRUE(sent_text("CloseRank"));

    // The numbers are best score, latest score and times played: alice's 300, 120 and 4 become the
    // first line below. Entries of the other board must stay out, even with a higher score.
    social->boards["tycoon_express_best"] = {{"alice", 300, 120, 4}, {"bob", 100, 100, 1}};
    social->boards["some_other_board"] = {{"carol", 999, 999, 9}};
    // The text has to be built anew on opening; otherwise the line for an empty board would still
    // stand.
    ASSERT_TRUE(press("LeaderboardButton"));
    EXPECT_EQ(list_text(),
              "1. alice    最高分 300    最近 120    共 4 次\n"
              "2. bob    最高分 100    最近 100    共 1 次");
}

TEST_F(MenuButtonsTest, RateAndMoreGamesTellTheHostAndSayDesktopHasNeither) {
    struct Case {
        const char* button;
        const char* message;
        const char* note;
        const char* ok;
        const char* text;
    };
    const Case cases[] = {
        {"RateButton", "ClickRateUs", "RateNote", "rateOk", "桌面版暂不提供评价功能。"},
        {"MoreButton", "ClickMoreFun", "MoreNote", "moreOk", "桌面版暂不提供更多游戏。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Keeps the message of the previous case out of the exact comparison below.
        clear_sent();
        ASSERT_TRUE(press(c.button));
        EXPECT_EQ(sent(), (std::vector<std::string>{c.message}));
        EXPECT_TRUE(shown(c.note));
        // The text object is named after its note: "RateNote" gives "RateNoteText".
        EXPECT_EQ(component<te::Text>(std::string(c.note) + "Text").text, c.text);
        ASSERT_TRUE(press(c.ok));
        EXPECT_FALSE(shown(c.note));
    }
}

TEST_F(MenuButtonsTest, AnOpenDialogTakesPointerAndKeysFromTheMenu) {
    te::UiInput& input = engine().system<te::UiInput>();
    // Layout and hit test must use the same screen, so its size is fixed before a position is
    // worked out.
    input.set_screen(te::UiScreen::fit(1280, 720));
    const te::Vec2 play = te::layout(component<te::Button>("PlayButton"), input.screen()).center();
    // Proves that the point lies on the button; without this, finding nothing there later would
    // say little.
    EXPECT_EQ(input.hit(play), &component<te::Button>("PlayButton"));

    ASSERT_TRUE(press("ExitButton"));
    // The dialog does not cover the play button, yet a click there reaches nothing.
    EXPECT_EQ(input.hit(play), nullptr);
    const te::Vec2 yes = te::layout(component<te::Button>("exitYes"), input.screen()).center();
    EXPECT_EQ(input.hit(yes), &component<te::Button>("exitYes"));
    // The focus walks the dialog's two buttons only.
    std::vector<std::string> focused;
    // Four steps over two buttons go round twice, which shows that the focus wraps inside the
    // dialog.
    for (int i = 0; i < 4; ++i) {
        input.focus_next();
        // Must stop the test on null, as the next line dereferences the focused button.
        ASSERT_NE(input.focused(), nullptr);
        focused.push_back(input.focused()->object().name());
    }
    EXPECT_EQ(focused, (std::vector<std::string>{"exitYes", "exitNo", "exitYes", "exitNo"}));

    ASSERT_TRUE(press("exitNo"));
    // Closing the dialog gives the pointer back to the menu at the very same point.
    EXPECT_EQ(input.hit(play), &component<te::Button>("PlayButton"));
}

}  // namespace
}  // namespace frontend_test
