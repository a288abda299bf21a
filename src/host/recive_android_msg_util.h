#pragma once
// The scene object that the Android host calls into. The host names the object and one of the
// two operations below, with one text; the engine runs the call on the main thread. The first
// receiver of an engine is kept across scene loads so the host's answers reach every scene.
#include <string>

#include "platform/core/component.h"
#include "platform/core/owned_callback.h"
#include "platform/core/ref.h"

class ReciveAndroidMsgUtil : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    // What the class keeps across scenes, one for each engine and gone with it.
    struct Shared {
        // The receiver found by the last lookup; reads empty once that component is destroyed.
        te::Ref<ReciveAndroidMsgUtil> instance;
        // Name of the scene that was active when the last receiver was created.
        std::string mark;
    };
    static Shared& shared(te::Engine& engine);

    // Gets the amount of a custom reward. Nothing installs one yet.
    te::OwnedCallback<int> rewardAct;

    // The loaded scene's receiver, or null. Use the result at once; never keep it.
    static ReciveAndroidMsgUtil* Instance(te::Engine& engine);

    void on_create() override;

    // The reward for the rewarded-video request registered under this key has been earned.
    void GetAndroidMsg(const std::string& rewardType);
    // An integer reward: the amount is what follows the last lowercase "m".
    void CustomReward(const std::string& rewardType);
};
