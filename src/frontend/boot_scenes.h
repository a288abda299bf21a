#pragma once
// The boot scenes: each waits a set time and loads the next scene, by name or by build
// position. LoadSceneAds tells the host which scene has opened.
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"

// The splash screen: "Sample" follows after 12 s.
class Splash : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    void on_start() override;
    te::Routine loadScene();
    void gotoscene1() {}
};

// A plain hand-off: the scene at build position mNextScene after mPlaySceneInSeconds.
class StartNextScene : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    int mNextScene = 1;
    float mPlaySceneInSeconds = 2;

    void on_start() override;
    te::Routine PlayScene();
};

// The consent screen moves on by itself after 1.5 s whatever the player does; its buttons
// are there for the host's own dialogs.
class ConsentScript : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    float mPlaySceneInSeconds = 1.5f;  // fixed, not a scene setting
    int nextSceneIndex = 1;
    std::string PrivacyPolicyLink;
    std::string TermConditionsLink;

    void on_start() override;
    te::Routine PlayScene();
    void openPrivacyPolicy() {}
    void openTermPolicy() {}
    void Yes() {}
    void No() {}
};

class LoadSceneAds : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    std::string sceneName;  // announced to the host as "Load" + sceneName
    void on_start() override;
};
