#pragma once
// The level-selection screen: one button per level, those beyond the player's progress
// disabled; a level button records the choice and loads the next scene behind a loading bar.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/ui.h"
#include "state/game_data.h"

class Velk_LevelSelection : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    Scenes PreviousScene = Scenes::None;  // what Back opens
    Scenes NextScene = Scenes::None;      // loaded once a level is chosen
    te::Ref<te::SceneObject> LoadingScreen;
    te::Ref<te::Slider> FillBar;
    std::vector<te::Ref<te::Button>> LevelButtons;  // position 0 is level 1
    bool Locked = true;                             // false: every level is open
    std::shared_ptr<te::AsyncLoad> async;           // set once a level is chosen

    void on_start() override;
    void on_frame() override;  // the bar follows the load
    void InitializeGame();
    void LevelStatus();
    // Bound to each level button with its level number; the host hears the button's name.
    void PlayLevel(int level);
    te::Routine LevelStart();
    void BackBtn();
};
