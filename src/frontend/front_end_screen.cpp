/*
 * Small helpers the menu screens share; none of them keeps state, so each call works only on the
 * engine or references passed in.
 */
#include "frontend/front_end_screen.h"

#include "host/send_msg_android_util.h"
#include "platform/core/log.h"

namespace frontend {

void ResumeNormalPlay(te::Engine& engine) {
    engine.time().set_scale(1);
    engine.audio().set_paused(false);
}

SendMsgAndroidUtil* Host(te::Engine& engine) {
    return SendMsgAndroidUtil::Instance(engine);
}

void FollowLoad(const std::shared_ptr<te::AsyncLoad>& load, const te::Ref<te::Slider>& bar) {
    // No load yet is the normal case before a choice is made: the bar then keeps the value it had.
    if (!load) return;
    te::Slider* slider = bar.get();
    if (!slider) return;
    const float progress = load->progress();
    slider->set_value(progress >= 0.9f ? 1.0f : progress);
}

void SetActive(const te::Ref<te::SceneObject>& object, bool active, const char* owner,
               const char* field) {
    if (te::SceneObject* o = object.get()) {
        o->set_active(active);
    } else {
        te::log_warning(std::string(owner) + ": " + field + " is not set in the scene");
    }
}

}  // namespace frontend
