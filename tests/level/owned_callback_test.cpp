// Every callback kept beyond its frame is bound to its owner: once the owner is destroyed
// (and its memory gone with the next frame) nothing calls into it.
#include "platform/core/owned_callback.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/recive_android_msg_util.h"
#include "host/send_msg_android_util.h"
#include "platform/core/ui.h"
#include "state/game_manager.h"
#include "support/engine_test.h"

namespace {

class OwnedCallbackTest : public te::test::EngineTest {};

// The flag true lets the search reach inactive objects, which is needed because the receiver is
// switched off before its component is added.
ReciveAndroidMsgUtil& Receiver(te::SceneObject& holder) {
    return *holder.scene().find("Receiver", true)->get_component<ReciveAndroidMsgUtil>();
}

// Each case runs twice, with a living owner and with a destroyed one. The living run shows that
// `fire` really reaches the callback, so the 0 expected after the destruction cannot come from a
// call path that does nothing.
TEST_F(OwnedCallbackTest, NeverCalledOnceTheOwnerIsGone) {
    struct Case {
        const char* what;
        // Hands a callback that counts into `calls` over to the holder, bound to `owner`.
        std::function<void(te::SceneObject& holder, te::Component& owner, int& calls)> arm;
        // Makes the holder call it the way the game does.
        std::function<void(te::SceneObject& holder)> fire;
    };
    const std::vector<Case> cases = {
        {"slider listener",
         [](te::SceneObject& h, te::Component& owner, int& calls) {
             // Both rounds of `fire` set the same 0.5, so the expected 2 calls also need a
             // listener call when the value does not change.
             h.get_component<te::Slider>()->add_listener(owner, [&calls](float) { ++calls; });
         },
         [](te::SceneObject& h) { h.get_component<te::Slider>()->set_value(0.5f); }},
        {"button listener",
         [](te::SceneObject& h, te::Component& owner, int& calls) {
             h.get_component<te::Button>()->add_listener(owner, [&calls] { ++calls; });
         },
         [](te::SceneObject& h) {
             h.get_component<te::Button>()->engine().ui().press(*h.get_component<te::Button>());
         }},
        {"host reward callback",
         [](te::SceneObject& h, te::Component& owner, int& calls) {
             auto* bridge = h.get_component<SendMsgAndroidUtil>();
             // The dictionary is optional and has to be created before an entry can go into it.
             bridge->actDict.emplace();
             bridge->actDict->emplace("RewardX", RewardCallback(owner, [&calls] { ++calls; }));
         },
         [](te::SceneObject& h) {
             h.get_component<SendMsgAndroidUtil>()->actDict->at("RewardX")();
         }},
        {"host amount callback",
         [](te::SceneObject& h, te::Component& owner, int& calls) {
             Receiver(h).rewardAct = te::OwnedCallback<int>(owner, [&calls](int) { ++calls; });
         },
         [](te::SceneObject& h) { Receiver(h).CustomReward("m5"); }},
        {"revive action",
         [](te::SceneObject&, te::Component& owner, int& calls) {
             // The game manager is looked up through the engine, not through the holder, so this
             // callback does not go away with the holder's scene.
             GameManager::Instance(owner.engine()).action =
                 te::OwnedCallback<>(owner, [&calls] { ++calls; });
         },
         [](te::SceneObject& h) { GameManager::Instance(h.engine()).action(); }},
    };
    for (const Case& c : cases) {
        for (const bool owner_destroyed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) +
                         (owner_destroyed ? ", owner gone" : ", owner lives"));
            // Every pass starts from an empty scene, so the lookup of "Receiver" by name meets the
            // object of this pass.
            load(R"({"objects": []})");
            te::SceneObject& holder = scene().create_object("Holder");
            holder.add_component<te::Slider>();
            holder.add_component<te::Button>();
            holder.add_component<SendMsgAndroidUtil>();
            // Inactive: an active receiver keeps itself across scene loads.
            te::SceneObject& receiver = scene().create_object("Receiver", &holder);
            // Switched off before the component is added, so that the component never belongs to
            // an active object.
            receiver.set_active(false);
            receiver.add_component<ReciveAndroidMsgUtil>();
            // The owner sits on an object of its own: destroying it leaves the holder, and the
            // callback stored there, in place to be fired.
            te::SceneObject& owner_object = scene().create_object("Owner");
            int calls = 0;
            c.arm(holder, owner_object.add_component<te::Canvas>(), calls);
            if (owner_destroyed) {
                scene().destroy(owner_object);
                frames(1);  // the owner's memory is released at the end of the frame
            }
            // Fired twice: a living owner must get both calls, so a callback is not used up by its
            // first one, and a dead owner must stay silent on a repeat too.
            c.fire(holder);
            c.fire(holder);
            EXPECT_EQ(calls, owner_destroyed ? 0 : 2);
            // The stored callback refers to the local `calls`, which ends with this pass, while
            // the game manager lives on with the engine. Without the reset the next passes would
            // carry a callback with a dangling reference.
            GameManager::Instance(engine()).action.reset();
        }
    }
}

// One round with the value 1: the dead entry would add -1 and is skipped, the living one adds 1
// and appends a third, which would add 10 but has to wait. That leaves {1} in `seen` and two
// entries in the list.
TEST(OwnedCallback, ListenersDroppedAndAddedWhileCalling) {
    te::Engine engine;
    te::SceneObject& o = engine.scene().create_object("O");
    auto& owner = o.add_component<te::Canvas>();
    auto& gone = engine.scene().create_object("Gone").add_component<te::Canvas>();
    std::vector<te::OwnedCallback<int>> list;
    std::vector<int> seen;
    list.emplace_back(gone, [&seen](int v) { seen.push_back(-v); });
    // The append can reallocate the vector while one of its own elements is being called, so
    // call_all must not rely on iterators or references into the list across a call.
    list.emplace_back(owner, [&](int v) {
        seen.push_back(v);
        // Added during the round: runs from the next round on.
        list.emplace_back(owner, [&seen](int w) { seen.push_back(w * 10); });
    });
    // No frame runs after this, so the callback must count as dead from the destroy call on, not
    // just once the memory is released.
    engine.scene().destroy(gone.object());
    te::call_all(list, 1);
    EXPECT_EQ(seen, (std::vector<int>{1}));
    EXPECT_EQ(list.size(), 2U) << "the dead one is dropped, the new one kept";
    EXPECT_TRUE(te::OwnedCallback<>().empty());
    // Calling an empty callback is allowed and gives false.
    EXPECT_FALSE(te::OwnedCallback<>()());
}

}  // namespace
