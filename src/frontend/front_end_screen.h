#pragma once
// What every front-end screen does alike: run at normal speed with sound, tell the host, and
// follow an asynchronous scene load with its loading bar.
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/core/ui.h"

class SendMsgAndroidUtil;

namespace frontend {

// Time scale 1 and no global audio pause: a level may have left the game frozen and silent.
void ResumeNormalPlay(te::Engine& engine);

// The scene's host bridge, or null when the scene has none (the message is then skipped).
SendMsgAndroidUtil* Host(te::Engine& engine);

// The bar shows the load's progress, and 1 from 0.9 on.
void FollowLoad(const std::shared_ptr<te::AsyncLoad>& load, const te::Ref<te::Slider>& bar);

// Shows or hides a referenced object; an empty reference is logged as a warning.
void SetActive(const te::Ref<te::SceneObject>& object, bool active, const char* owner,
               const char* field);

}  // namespace frontend
