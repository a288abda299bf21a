#pragma once
// The main menu's controller: normal speed and sound, the progress loaded once per process,
// the help and exit panels closed; Play opens the next screen, and progress can be reset.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "state/game_data.h"

class Velk_MainMenu : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    Scenes NextScene = Scenes::None;  // what Play opens
    te::Ref<te::SceneObject> HelpScreen;
    te::Ref<te::SceneObject> ExitDialogue;

    void on_start() override;
    void InitializeGame();
    void InitializeUI();
    void PlayBtn();
    // Erases the stored progress and writes a fresh default record. GameManager stays
    // initialised and nothing on screen is refreshed.
    void ResetSaveData();
    // Asks the host to close the game ("ExitGame"), as the Android host closes the app.
    void Exit();
    void ShowRateUs() {}
    // Tell the host; the scene shows that desktop offers neither ("ClickRateUs",
    // "ClickMoreFun").
    void RateUsBtn();
    void MoreFunBtn();
};

// The store screen's place holder: no fields, no behaviour.
class Velk_StoreManager : public te::Component {
  public:
    static void register_type(te::Registry& registry);
};
