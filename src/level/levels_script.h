#pragma once
// Remembers and hides the two walking characters ("Person" and "StandingMan") and shows them
// again on request. The level controller calls it at every objective change, the parking
// sequence around its hand-overs; both find it as the first Levels_Script of the scene.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

class Levels_Script : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    // The characters last found active with their tag. A later search that finds nothing
    // (hidden, or retagged) keeps them.
    te::Ref<te::SceneObject> mPerson;
    te::Ref<te::SceneObject> mStandingMan;

    void GetActivePerson();
    void ActivateLevelPerson();
};
