// The plain data records a scene designer fills in: levels, objectives, reward bands,
// gameplay panels and sounds, selectable vehicles and store entries. No behaviour lives
// here; every field is public and starts at its zero value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/core/ui.h"

// A scene is loaded by the member's name, spelled exactly as here.
enum class Scenes : std::int32_t {
    None = 0,
    MainMenu = 1,
    LevelSelection = 2,
    PlayerSelection = 3,
    GamePlay = 4,
};

// The member name is also the word printed for a reward in the reward log line.
enum class RewardTypes : std::int32_t {
    Coins = 0,
    Other = 1,
};

// The name of the scene a Scenes value asks for ("GamePlay"); empty for an unknown value.
const char* scene_name(Scenes scene);
// The word for a reward type ("Coins"); empty for an unknown value.
const char* reward_type_name(RewardTypes type);
// Scenes and RewardTypes by their member names, for scene files.
void register_game_data_enums(te::Registry& registry);

struct Objectives_Info {
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> FinishPoint;  // may be empty: only the instruction is shown
    std::string Instruction;
};

struct Reward_Info {
    static void register_type(te::Registry& registry);
    RewardTypes RewardType = RewardTypes::Coins;
    int RewardAmount = 0;
};

struct Reward_Data {
    static void register_type(te::Registry& registry);
    int MinTime = 0;                      // remaining-time percentage, inclusive
    int MaxTime = 0;                      // inclusive
    std::vector<Reward_Info> RewardInfo;  // index = reward slot, the same in every band
};

struct Level_Data {
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> LevelObject;
    te::Ref<te::SceneObject> SpawnPoint;  // used for its position and rotation only
    std::vector<Objectives_Info> Objectives;
    bool isTimeBased = false;
    int Minutes = 0;
    int Seconds = 0;
    bool GiveReward = false;
    std::vector<Reward_Data> RewardLevels;
};

struct Game_Dialogues {
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> LevelComplete;
    te::Ref<te::SceneObject> FinalComplete;
    te::Ref<te::SceneObject> LevelFailed;
    te::Ref<te::SceneObject> GameExit;
    te::Ref<te::SceneObject> PauseMenu;
    te::Ref<te::SceneObject> HelpScreen;
    te::Ref<te::SceneObject> LoadingScreen;
    te::Ref<te::SceneObject> Timer;
    te::Ref<te::Text> Timer_txt;
    te::Ref<te::Text> InstructionText;
};

// Sound clips are named clips of the audio engine.
struct SFX_Objects {
    static void register_type(te::Registry& registry);
    std::vector<te::Ref<te::SceneObject>> BGMusicLoops;
    std::string LevelCompleteSFX;
    std::string LevelFailedSFX;
    te::Ref<te::SceneObject> CountDown;
};

struct PlayerAttributes {
    static void register_type(te::Registry& registry);
    std::string Name;
    std::string Info;
    te::Ref<te::SceneObject> PlayerObject;
    int Speed = 0;
    int Handling = 0;
    int Acceleration = 0;
    bool Locked = false;  // set by the selection screen, not authored
    int LevelRequired = 0;
};

struct Selection_Elements {
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> LoadingScreen;
    te::Ref<te::Slider> FillBar;
    te::Ref<te::Image> Speed_Bar;
    te::Ref<te::Image> Handling_Bar;
    te::Ref<te::Image> Acceleration_Bar;
    te::Ref<te::Text> InfoText;
    te::Ref<te::Button> PlayBtn;
    te::Ref<te::SceneObject> NextBtn;
    te::Ref<te::SceneObject> PrevBtn;
};

// Store catalog entries; pictures are sprite names, as on an image.
struct CurrencyItem {
    static void register_type(te::Registry& registry);
    std::string Name;
    std::string ItemKey;
    std::string Price;
    std::string Icon;
    te::Ref<te::Button> ItemButton;
};

struct VirtualItem {
    static void register_type(te::Registry& registry);
    std::string Name;
    std::string ItemKey;
    int Price = 0;
    int AmountToGive = 0;
    std::string Icon;
    te::Ref<te::Button> ItemButton;
};
