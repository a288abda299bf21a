/*
 * Gives the game's plain data types a description by name: two enums get text for their values,
 * and each record type gets a list of its fields. Every register function writes into the
 * te::Registry it is handed and keeps no state of its own. A record is described by a chain of
 * field calls, each pairing a text key with a pointer to member, so no instance of the record is
 * needed or read. The compiler checks the member pointer but not the text beside it: a renamed
 * member stops the build, while a mistyped key still compiles.
 */
#include "state/game_data.h"

#include "platform/core/registry.h"

// Returns string literals, which live as long as the program, so the caller may keep the pointer
// and must not free it. The switch has no default, which lets a compiler warn when a new
// enumerator has no case.
const char* scene_name(Scenes scene) {
    switch (scene) {
        case Scenes::None:
            return "None";
        case Scenes::MainMenu:
            return "MainMenu";
        case Scenes::LevelSelection:
            return "LevelSelection";
        case Scenes::PlayerSelection:
            return "PlayerSelection";
        case Scenes::GamePlay:
            return "GamePlay";
    }
    // Reached only by a value outside the five cases, such as an unlisted number cast to Scenes;
    // the result is then an empty string, not null.
    return "";
}

// Works like scene_name: RewardTypes::Coins gives "Coins", and a value that matches no case falls
// through to the empty string.
const char* reward_type_name(RewardTypes type) {
    switch (type) {
        case RewardTypes::Coins:
            return "Coins";
        case RewardTypes::Other:
            return "Other";
    }
    return "";
}

// These texts repeat by hand the ones in scene_name and reward_type_name. A new enumerator has to
// be added in both places, and a switch warning covers only the functions above, not these lists.
void register_game_data_enums(te::Registry& registry) {
    registry.enumeration<Scenes>("Scenes", {{"None", Scenes::None},
                                            {"MainMenu", Scenes::MainMenu},
                                            {"LevelSelection", Scenes::LevelSelection},
                                            {"PlayerSelection", Scenes::PlayerSelection},
                                            {"GamePlay", Scenes::GamePlay}});
    registry.enumeration<RewardTypes>(
        "RewardTypes", {{"Coins", RewardTypes::Coins}, {"Other", RewardTypes::Other}});
}

void Objectives_Info::register_type(te::Registry& registry) {
    registry.record<Objectives_Info>("Objectives_Info")
        .field("FinishPoint", &Objectives_Info::FinishPoint)
        .field("Instruction", &Objectives_Info::Instruction);
}

void Reward_Info::register_type(te::Registry& registry) {
    registry.record<Reward_Info>("Reward_Info")
        .field("RewardType", &Reward_Info::RewardType)
        .field("RewardAmount", &Reward_Info::RewardAmount);
}

void Reward_Data::register_type(te::Registry& registry) {
    registry.record<Reward_Data>("Reward_Data")
        .field("MinTime", &Reward_Data::MinTime)
        .field("MaxTime", &Reward_Data::MaxTime)
        .field("RewardInfo", &Reward_Data::RewardInfo);
}

// Minutes and Seconds are registered as two separate fields beside isTimeBased; nothing here adds
// them into one time or ties them to the flag.
void Level_Data::register_type(te::Registry& registry) {
    registry.record<Level_Data>("Level_Data")
        .field("LevelObject", &Level_Data::LevelObject)
        .field("SpawnPoint", &Level_Data::SpawnPoint)
        .field("Objectives", &Level_Data::Objectives)
        .field("isTimeBased", &Level_Data::isTimeBased)
        .field("Minutes", &Level_Data::Minutes)
        .field("Seconds", &Level_Data::Seconds)
        .field("GiveReward", &Level_Data::GiveReward)
        .field("RewardLevels", &Level_Data::RewardLevels);
}

// Timer and Timer_txt are separate keys for separate members; exchanging their pointers would bind
// each name to the other's member.
void Game_Dialogues::register_type(te::Registry& registry) {
    registry.record<Game_Dialogues>("Game_Dialogues")
        .field("LevelComplete", &Game_Dialogues::LevelComplete)
        .field("FinalComplete", &Game_Dialogues::FinalComplete)
        .field("LevelFailed", &Game_Dialogues::LevelFailed)
        .field("GameExit", &Game_Dialogues::GameExit)
        .field("PauseMenu", &Game_Dialogues::PauseMenu)
        .field("HelpScreen", &Game_Dialogues::HelpScreen)
        .field("LoadingScreen", &Game_Dialogues::LoadingScreen)
        .field("Timer", &Game_Dialogues::Timer)
        .field("Timer_txt", &Game_Dialogues::Timer_txt)
        .field("InstructionText", &Game_Dialogues::InstructionText);
}

void SFX_Objects::register_type(te::Registry& registry) {
    registry.record<SFX_Objects>("SFX_Objects")
        .field("BGMusicLoops", &SFX_Objects::BGMusicLoops)
        .field("LevelCompleteSFX", &SFX_Objects::LevelCompleteSFX)
        .field("LevelFailedSFX", &SFX_Objects::LevelFailedSFX)
        .field("CountDown", &SFX_Objects::CountDown);
}

void PlayerAttributes::register_type(te::Registry& registry) {
    registry.record<PlayerAttributes>("PlayerAttributes")
        .field("Name", &PlayerAttributes::Name)
        .field("Info", &PlayerAttributes::Info)
        .field("PlayerObject", &PlayerAttributes::PlayerObject)
        .field("Speed", &PlayerAttributes::Speed)
        .field("Handling", &PlayerAttributes::Handling)
        .field("Acceleration", &PlayerAttributes::Acceleration)
        .field("Locked", &PlayerAttributes::Locked)
        .field("LevelRequired", &PlayerAttributes::LevelRequired);
}

void Selection_Elements::register_type(te::Registry& registry) {
    registry.record<Selection_Elements>("Selection_Elements")
        .field("LoadingScreen", &Selection_Elements::LoadingScreen)
        .field("FillBar", &Selection_Elements::FillBar)
        .field("Speed_Bar", &Selection_Elements::Speed_Bar)
        .field("Handling_Bar", &Selection_Elements::Handling_Bar)
        .field("Acceleration_Bar", &Selection_Elements::Acceleration_Bar)
        .field("InfoText", &Selection_Elements::InfoText)
        .field("PlayBtn", &Selection_Elements::PlayBtn)
        .field("NextBtn", &Selection_Elements::NextBtn)
        .field("PrevBtn", &Selection_Elements::PrevBtn);
}

void CurrencyItem::register_type(te::Registry& registry) {
    registry.record<CurrencyItem>("CurrencyItem")
        .field("Name", &CurrencyItem::Name)
        .field("ItemKey", &CurrencyItem::ItemKey)
        .field("Price", &CurrencyItem::Price)
        .field("Icon", &CurrencyItem::Icon)
        .field("ItemButton", &CurrencyItem::ItemButton);
}

// Shares five keys with CurrencyItem and adds AmountToGive. The two lists are independent, so a
// field added to one does not appear in the other, and each pointer must name its own class.
void VirtualItem::register_type(te::Registry& registry) {
    registry.record<VirtualItem>("VirtualItem")
        .field("Name", &VirtualItem::Name)
        .field("ItemKey", &VirtualItem::ItemKey)
        .field("Price", &VirtualItem::Price)
        .field("AmountToGive", &VirtualItem::AmountToGive)
        .field("Icon", &VirtualItem::Icon)
        .field("ItemButton", &VirtualItem::ItemButton);
}
