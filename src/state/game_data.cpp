#include "state/game_data.h"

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
    return "";
}

const char* reward_type_name(RewardTypes type) {
    switch (type) {
        case RewardTypes::Coins:
            return "Coins";
        case RewardTypes::Other:
            return "Other";
    }
    return "";
}
