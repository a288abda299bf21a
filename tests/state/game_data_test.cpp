/*
 * Checks that the game's plain data records can be filled from scene JSON by field name.
 * RecordHolder carries the record kinds as fields, and GameDataTest registers it together with the
 * game types when its engine is made, so that load() can recognise the names in the text. The
 * tests go from default values and enum names to one large scene that sets nested records, object
 * references and component references, and end with names that must be refused. Checks after a
 * load look objects up with find() and compare addresses with what the loader stored.
 */
#include <gtest/gtest.h>

#include "game/game_types.h"
#include "state/game_data.h"
#include "state/state_types.h"
#include "support/engine_test.h"

namespace {

// Holds every record kind the way the scene controllers do, so a scene file can fill them.
class RecordHolder : public te::Component {
  public:
    std::vector<Level_Data> Levels;
    Game_Dialogues Game_Elements;
    SFX_Objects SFX_Elements;
    std::vector<PlayerAttributes> Players;
    Selection_Elements Selection;
    std::vector<CurrencyItem> Currencies;
    std::vector<VirtualItem> Items;
    // Starts at None, so the GamePlay seen after the load can only have come from the scene text.
    Scenes NextScene = Scenes::None;
};

class GameDataTest : public te::test::EngineTest {
  protected:
    // The holder has to be registered before a scene is loaded, because the JSON names it as a
    // component type. register_holder is static so that it can be passed here, before the fixture
    // itself is constructed.
    GameDataTest() : EngineTest(with_types({register_game_types, register_holder})) {}
    static void register_holder(te::Registry& r) {
        // These strings are the keys the scene text must use, letter for letter. A field left out
        // here could not be set from a scene, even though the member exists.
        r.component<RecordHolder>("RecordHolder")
            .field("Levels", &RecordHolder::Levels)
            .field("Game_Elements", &RecordHolder::Game_Elements)
            .field("SFX_Elements", &RecordHolder::SFX_Elements)
            .field("Players", &RecordHolder::Players)
            .field("Selection", &RecordHolder::Selection)
            .field("Currencies", &RecordHolder::Currencies)
            .field("Items", &RecordHolder::Items)
            .field("NextScene", &RecordHolder::NextScene);
    }
};

TEST_F(GameDataTest, FreshRecordsHoldZeroDefaults) {
    const Level_Data level;
    EXPECT_TRUE(level.Objectives.empty());
    EXPECT_EQ(level.Minutes * 60 + level.Seconds, 0);
    EXPECT_FALSE(level.isTimeBased);
    EXPECT_FALSE(level.GiveReward);
    EXPECT_TRUE(level.RewardLevels.empty());
    EXPECT_FALSE(level.LevelObject);
    // A reward that names no type counts as Coins, so the default decides what an incomplete entry
    // pays out.
    EXPECT_EQ(Reward_Info{}.RewardType, RewardTypes::Coins);
    EXPECT_EQ(PlayerAttributes{}.LevelRequired, 0);
}

TEST_F(GameDataTest, SceneValuesAskForTheMembersName) {
    const std::pair<Scenes, const char*> cases[] = {
        {Scenes::None, "None"},
        {Scenes::MainMenu, "MainMenu"},
        {Scenes::LevelSelection, "LevelSelection"},
        {Scenes::PlayerSelection, "PlayerSelection"},
        {Scenes::GamePlay, "GamePlay"},
    };
    // scene_name needs no registry while te::enum_name asks the engine's one. Both must give the
    // same spelling, or a name printed by one would not match the name known to the other.
    for (const auto& [value, name] : cases) {
        EXPECT_STREQ(scene_name(value), name);
        EXPECT_EQ(te::enum_name(engine().registry(), value), name);
    }
    // Pins the number as well as the name, so renumbering the scenes fails here.
    EXPECT_EQ(static_cast<int>(Scenes::GamePlay), 4);
    EXPECT_STREQ(reward_type_name(RewardTypes::Coins), "Coins");
    EXPECT_STREQ(reward_type_name(RewardTypes::Other), "Other");
    EXPECT_EQ(te::enum_name(engine().registry(), RewardTypes::Other), "Other");
}

TEST_F(GameDataTest, SceneFileFillsEveryRecordByItsFieldNames) {
    // Fields refer to objects by id, while find() in the checks goes by name: "lvl1" here is
    // "Level1" below. One object may be the target of many fields, as "panel" and "btn" are.
    load(R"({"objects": [
        {"id": "lvl1", "name": "Level1"},
        {"id": "spawn", "name": "Spawn"},
        {"id": "fp", "name": "Finish1"},
        {"id": "panel", "name": "Panel"},
        {"id": "txt", "name": "Txt", "components": [{"type": "Text"}]},
        {"id": "img", "name": "Img", "components": [{"type": "Image"}]},
        {"id": "sld", "name": "Sld", "components": [{"type": "Slider"}]},
        {"id": "btn", "name": "Btn", "components": [{"type": "Button"}]},
        {"id": "music", "name": "Music"},
        {"id": "holder", "name": "Holder", "components": [{"type": "RecordHolder",
          "NextScene": "GamePlay",
          "Levels": [{
            "LevelObject": "lvl1", "SpawnPoint": "spawn",
            "Objectives": [{"FinishPoint": "fp", "Instruction": "停车"},
                           {"FinishPoint": null, "Instruction": ""}],
            "isTimeBased": true, "Minutes": 2, "Seconds": 30, "GiveReward": true,
            "RewardLevels": [{"MinTime": 50, "MaxTime": 100,
                              "RewardInfo": [{"RewardType": "Other", "RewardAmount": 7}]}]
          }],
          "Game_Elements": {"LevelComplete": "panel", "FinalComplete": "panel",
            "LevelFailed": "panel", "GameExit": "panel", "PauseMenu": "panel",
            "HelpScreen": "panel", "LoadingScreen": "panel", "Timer": "panel",
            "Timer_txt": "txt", "InstructionText": "txt"},
          "SFX_Elements": {"BGMusicLoops": ["music", "music"], "LevelCompleteSFX": "win",
            "LevelFailedSFX": "lose", "CountDown": "music"},
          "Players": [{"Name": "Taxi", "Info": "Level 3", "PlayerObject": "lvl1", "Speed": 80,
            "Handling": 60, "Acceleration": 40, "Locked": false, "LevelRequired": 3}],
          "Selection": {"LoadingScreen": "panel", "FillBar": "sld", "Speed_Bar": "img",
            "Handling_Bar": "img", "Acceleration_Bar": "img", "InfoText": "txt",
            "PlayBtn": "btn", "NextBtn": "btn", "PrevBtn": "btn"},
          "Currencies": [{"Name": "Pile", "ItemKey": "coins_1", "Price": "$0.99",
            "Icon": "pile", "ItemButton": "btn"}],
          "Items": [{"Name": "Hat", "ItemKey": "hat", "Price": 30, "AmountToGive": 1,
            "Icon": "hat", "ItemButton": "btn"}]
        }]}
    ]})");
    auto* holder = find("Holder").get_component<RecordHolder>();
    // The checks below dereference holder, so the test has to stop here if the component was not
    // created. The size assertions further down guard the indexing in the same way.
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->NextScene, Scenes::GamePlay);

    ASSERT_EQ(holder->Levels.size(), 1u);
    const Level_Data& level = holder->Levels[0];
    // The reference must lead to the very object in the scene, so addresses are compared, not
    // names.
    EXPECT_EQ(level.LevelObject.get(), &find("Level1"));
    EXPECT_EQ(level.SpawnPoint.get(), &find("Spawn"));
    ASSERT_EQ(level.Objectives.size(), 2u);
    EXPECT_EQ(level.Objectives[0].FinishPoint.get(), &find("Finish1"));
    EXPECT_EQ(level.Objectives[0].Instruction, "停车");
    // A null reference loads as an empty one and does not drop its entry: the list still holds two
    // objectives.
    EXPECT_FALSE(level.Objectives[1].FinishPoint);
    EXPECT_TRUE(level.isTimeBased);
    // 2 minutes and 30 seconds: 2 * 60 + 30 = 150.
    EXPECT_EQ(level.Minutes * 60 + level.Seconds, 150);
    ASSERT_EQ(level.RewardLevels.size(), 1u);
    EXPECT_EQ(level.RewardLevels[0].MaxTime, 100);
    ASSERT_EQ(level.RewardLevels[0].RewardInfo.size(), 1u);
    EXPECT_EQ(level.RewardLevels[0].RewardInfo[0].RewardType, RewardTypes::Other);
    EXPECT_EQ(level.RewardLevels[0].RewardInfo[0].RewardAmount, 7);

    // The scene gives an object id in both cases, but the field's type decides what is stored:
    // Timer_txt receives the Text component of "txt", HelpScreen the object "panel" itself.
    EXPECT_EQ(holder->Game_Elements.Timer_txt.get(), find("Txt").get_component<te::Text>());
    EXPECT_EQ(holder->Game_Elements.HelpScreen.get(), &find("Panel"));
    // The same id listed twice stays twice; the list is not reduced to distinct objects.
    EXPECT_EQ(holder->SFX_Elements.BGMusicLoops.size(), 2u);
    // This field is plain text. No object has the id "lose", and the load still succeeds.
    EXPECT_EQ(holder->SFX_Elements.LevelFailedSFX, "lose");
    ASSERT_EQ(holder->Players.size(), 1u);
    EXPECT_EQ(holder->Players[0].LevelRequired, 3);
    EXPECT_EQ(holder->Selection.FillBar.get(), find("Sld").get_component<te::Slider>());
    EXPECT_EQ(holder->Selection.Speed_Bar.get(), find("Img").get_component<te::Image>());
    EXPECT_EQ(holder->Selection.PlayBtn.get(), find("Btn").get_component<te::Button>());
    ASSERT_EQ(holder->Currencies.size(), 1u);
    // A currency's price is display text with its sign, whereas an item's price below is a number.
    EXPECT_EQ(holder->Currencies[0].Price, "$0.99");
    ASSERT_EQ(holder->Items.size(), 1u);
    EXPECT_EQ(holder->Items[0].Price, 30);
}

TEST_F(GameDataTest, MisspelledFieldOrMemberIsRefused) {
    // Field names are exact: "IsTimeBased" is not "isTimeBased"; "Gameplay" is no scene.
    const char* scenes[] = {
        R"({"objects": [{"id": "h", "components": [{"type": "RecordHolder",
            "Levels": [{"IsTimeBased": true}]}]}]})",
        R"({"objects": [{"id": "h", "components": [{"type": "RecordHolder",
            "NextScene": "Gameplay"}]}]})",
    };
    for (const char* text : scenes) {
        // An unknown name must stop the load. If it were skipped, the field would quietly keep its
        // default: isTimeBased false in the first scene, NextScene None in the second.
        EXPECT_THROW(load(text), te::SceneError) << text;
    }
}

}  // namespace
