#pragma once
// The vehicle-selection screen: one vehicle on show at a time with its stat bars and, while
// it is locked, its hint; Play records the choice and loads the gameplay scene (build
// position 3) behind a loading bar.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "state/game_data.h"

class Velk_PlayerSelection : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    static constexpr int kGamePlayBuildIndex = 3;

    Scenes PreviousScene = Scenes::None;  // what Back opens
    Scenes NextScene = Scenes::None;      // set in the scene, not used: Play loads position 3
    Selection_Elements Selection_UI;
    std::vector<PlayerAttributes> Players;  // browsing order
    std::shared_ptr<te::AsyncLoad> async;   // set once Play is pressed
    int current = 0;                        // the vehicle on show

    void on_start() override;
    void on_frame() override;  // the bar follows the load
    void InitializeGame();
    void GetPlayerInfo();
    void Next();
    void Previous();
    void PlayLevel();
    te::Routine LevelStart();
    void BackBtn();
};
