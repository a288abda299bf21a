#pragma once
// Opens and closes a panel from a button: the pause menu, the help screen and the exit
// question are scene data that the level controller does not show itself.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

class PanelSwitch : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> panel;  // the object shown and hidden

    void Open();
    void Close();
};
