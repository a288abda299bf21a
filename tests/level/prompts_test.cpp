// The story typing, the instruction box and the tutorial.
#include <gmock/gmock.h>

#include "level/game_tutorial.h"
#include "level_test.h"

namespace level_test {
namespace {

using ::testing::ElementsAre;

// Changes to the fixture's JSON must come before Start(), which writes it to disk, loads it and
// runs one frame. Each frame lasts 0.05 s, so a number of frames is also a time: 20 frames make
// one second.
class PromptsTest : public LevelTest {};

// One letter is typed per frame, so 40 letters end at 2.00 s. The sound stops one frame later, at
// 2.05 s, and the button follows 3 s after that, at 5.05 s.
TEST_F(PromptsTest, FortyCharacterStoryTypesOutThenOffersOk) {
    Object("scripts")["components"][0]["levelInstructions"] =
        "The plane lands at noon. Pick up the VIP";      // 40 characters
    Object("storyText")["components"][0]["text"] = ">";  // appended to, not replaced
    Start(1);  // the first frame ends at 0.05 s: the first letter
    te::Text& text = TextOf("StoryText");
    te::AudioSource& sound = On<te::AudioSource>("StorySound");
    EXPECT_EQ(text.text, ">T");
    Frames(38);  // 1.95 s
    // The 39 letters typed so far and the ">" that was there before make 40.
    EXPECT_EQ(text.text.size(), 40u);
    Frames(1);  // 2.00 s: the last letter, its sound still on
    EXPECT_EQ(text.text, ">The plane lands at noon. Pick up the VIP");
    EXPECT_TRUE(sound.is_playing());
    // One play for each letter, with the spaces counted too.
    EXPECT_EQ(sound.play_count(), 40);
    Frames(1);  // 2.05 s
    EXPECT_FALSE(sound.is_playing());
    Frames(59);  // 5.00 s
    EXPECT_FALSE(Active("OkBtn"));
    Frames(1);  // 5.05 s
    EXPECT_TRUE(Active("OkBtn"));

    EXPECT_TRUE(engine().ui().press(Find("OkBtn")));
    EXPECT_FALSE(Active("StoryImage"));
    EXPECT_TRUE(Active("Level1"));
    // The record was not cleared after Start(), so this also shows that nothing else was sent to
    // the host from the start of the level up to the press.
    EXPECT_THAT(Sent(), ElementsAre("CloseStoryPanel"));
}

TEST_F(PromptsTest, WideCharactersTypeOneTextUnitAtATime) {
    // Two characters of the basic plane, then one outside it (two 16-bit units).
    Object("scripts")["components"][0]["levelInstructions"] = "去车\xF0\x9F\x9A\x97";
    Start(1);
    te::Text& text = TextOf("StoryText");
    EXPECT_EQ(text.text, "去");
    Frames(1);
    EXPECT_EQ(text.text, "去车");
    Frames(1);  // the first half of the pair shows nothing yet
    EXPECT_EQ(text.text, "去车");
    Frames(1);
    EXPECT_EQ(text.text, "去车\xF0\x9F\x9A\x97");
    // Three characters but four text units: the unit that shows nothing on its own still takes a
    // frame and plays the sound.
    EXPECT_EQ(On<te::AudioSource>("StorySound").play_count(), 4);
}

// With three objectives only two are completed, so the level is never won and the outcome routine
// stays out of the way. The close button comes 2.5 s after its box opens, and the check at 2.45 s
// is the last frame before that.
TEST_F(PromptsTest, EachObjectiveShowsItsInstructionAndACloseButtonLater) {
    SetObjectives(2, 3);
    Start(2);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        if (k > 0) Game().TaskComplete();
        // The first box opened in start-up, before the clock's first frame.
        const double from = k == 0 ? 0.0 : engine().time().now();
        EXPECT_TRUE(Active("InstructionBox"));
        EXPECT_EQ(TextOf("InstructionText").text, "目标" + std::to_string(k + 1));
        EXPECT_EQ(Gc().FinishCount, k + 1);
        EXPECT_FALSE(Active("InstructionBtn"));
        RunTo(from + 2.45);
        EXPECT_FALSE(Active("InstructionBtn"));
        RunTo(from + 2.5);
        EXPECT_TRUE(Active("InstructionBtn"));

        // Drops what was sent up to here, so that only the message of this press is left to
        // compare.
        Sent().clear();
        EXPECT_TRUE(engine().ui().press(Find("InstructionBtn")));
        EXPECT_FALSE(Active("InstructionBox"));
        EXPECT_THAT(Sent(), ElementsAre("CloseInstructionBoxPanel"));
        // Hidden by hand, so that the next pass starts without the button and sees it appear
        // through its own delay.
        Find("InstructionBtn").set_active(false);
    }
}

class TutorialTest : public LevelTest {
  public:
    // Adds a tutorial to the fixture and must be called before Start(). Each message name becomes
    // an inactive object with that name as its id, and the tutorial refers to these ids in the
    // order given. Fields in `extra` are added to the component and replace those of the same key.
    void AddTutorial(const Json& messages, const Json& extra = Json::object()) {
        Json& objects = Doc()["objects"];
        objects.push_back({{"id", "msgPanel"}, {"name", "MsgPanel"}, {"active", false}});
        Json refs = Json::array();
        for (const auto& m : messages) {
            objects.push_back({{"id", m}, {"name", m}, {"active", false}});
            refs.push_back(m);
        }
        Json tutorial = {{"type", "GameTutorial"}, {"Instruction", refs}, {"MsgPanel", "msgPanel"}};
        tutorial.update(extra);
        // The braces around `tutorial` make a list with one component in it.
        objects.push_back({{"id", "tutorial"}, {"name", "Tutorial"}, {"components", {tutorial}}});
    }
    GameTutorial& Tutorial() { return On<GameTutorial>("Tutorial"); }
};

// ShowInstruction(n) dismisses message n only while that message is the one on show; a number
// ahead of its turn, a repeated press and an old number change nothing. The next message opens 3 s
// after a dismissal, so it is still closed at 2.95 s.
TEST_F(TutorialTest, MessagesAreDismissedOnceAndInOrder) {
    AddTutorial({"msg1", "msg2", "msg3"});
    // Two objectives, because dismissing the last message completes one: the count falls from 2 to
    // 1 and the second finish point opens instead of the level being won.
    SetObjectives(2, 2);
    Start(2);
    EXPECT_TRUE(Active("MsgPanel"));
    EXPECT_TRUE(Active("msg1"));
    EXPECT_TRUE(Tutorial().nextMsg);
    EXPECT_EQ(Tutorial().x, 1);

    Tutorial().ShowInstruction(2);  // not its turn
    EXPECT_TRUE(Active("msg1"));
    Tutorial().ShowInstruction(1);
    EXPECT_FALSE(Active("msg1"));
    EXPECT_FALSE(Active("MsgPanel"));
    Tutorial().ShowInstruction(1);  // a second press
    RunFor(2.95);
    EXPECT_FALSE(Active("msg2"));
    RunFor(0.05);
    EXPECT_TRUE(Active("msg2"));
    EXPECT_TRUE(Active("MsgPanel"));
    Tutorial().ShowInstruction(1);  // an old message again: nothing
    EXPECT_TRUE(Active("msg2"));

    Tutorial().ShowInstruction(2);
    RunFor(3.0);
    Tutorial().ShowInstruction(3);
    EXPECT_FALSE(Active("msg3"));
    RunFor(2.95);
    // The objective is not counted at the press but 3 s later, the same wait as between two
    // messages.
    EXPECT_EQ(Game().Objectives, 2);
    RunFor(0.05);
    EXPECT_EQ(Game().Objectives, 1);
    EXPECT_TRUE(Active("FinishPoint1"));  // the level check ran
    EXPECT_FALSE(Active("MsgPanel"));
}

TEST_F(TutorialTest, DismissingRestartsAFrozenGame) {
    AddTutorial({"msg1"});
    Start(2);
    engine().time().set_scale(0);
    // The wait for what follows runs on the game clock, which stands still at scale 0. The press
    // therefore sets the scale back to 1 at once, with no frame needed.
    Tutorial().ShowInstruction(1);
    EXPECT_FLOAT_EQ(engine().time().scale(), 1);
}

}  // namespace
}  // namespace level_test
