#pragma once
// A series of message panels shown one after another. Each message is dismissed once, in
// order, by its button; 3 s after the last one an objective is complete.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

class GameTutorial : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    std::vector<te::Ref<te::SceneObject>> Instruction;  // shown one at a time, in order
    te::Ref<te::SceneObject> MsgPanel;
    bool nextMsg = false;  // a message waits to be dismissed
    int x = 0;             // number of the message shown, from 1

    void on_start() override;
    // The button of message `count` (from 1). Any other press is ignored.
    void ShowInstruction(int count);
    te::Routine ShowNextMsg(int x);

  private:
    void SetShown(size_t index, bool on);
};
