/*
 * Plays the Android side on a desktop: DevHost hands out helper objects, takes messages through
 * them, and turns a message into a quit request or a delayed reward answer. The answers wait in
 * DevHostAnswers, a system of the engine, whose late_frame compares them with the clock and posts
 * those due as named calls. attach must have supplied an engine before a message can close the
 * game or be answered.
 */
#include "host/dev_host.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "host/send_msg_android_util.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

// Adds nothing to Holder but a type of its own, by which call_void tells a helper made here from
// other handles.
class DevHelper final : public te::JavaObject::Holder {
  public:
    using Holder::Holder;
};

// Answers waiting for their simulated video to end, per engine: they go with the engine that
// asked, and are posted from the main thread once the unscaled clock reaches them.
class DevHostAnswers final : public te::EngineSystem {
  public:
    explicit DevHostAnswers(te::Engine& engine) : engine_(engine) {}
    int order() const override { return te::system_order("DevHostAnswers"); }

    void add(double delay, std::string receiver, std::string key) {
        // Stores the moment, not the wait: asked at 10 s with a delay of 2, the answer falls due
        // at 12.
        pending_.push_back(
            {engine_.time().unscaled_now() + delay, std::move(receiver), std::move(key)});
    }

    void late_frame() override {
        const double now = engine_.time().unscaled_now();
        std::vector<Answer> due;
        // Moves the answers still waiting to the front and those due to the back, each group in
        // the order asked. At 12 s, due times 11, 13, 12 become 13 and then 11, 12; one due
        // exactly now goes out.
        auto rest = std::stable_partition(pending_.begin(), pending_.end(),
                                          [now](const Answer& a) { return a.due > now; });
        std::move(rest, pending_.end(), std::back_inserter(due));
        pending_.erase(rest, pending_.end());
        for (auto& a : due) {
            // Logged before posting, because the post moves both strings away.
            te::log_info("host -> " + a.receiver + ".GetAndroidMsg(" + a.key + ")");
            engine_.post_call(std::move(a.receiver), "GetAndroidMsg", std::move(a.key));
        }
    }

  private:
    struct Answer {
        double due;
        std::string receiver;
        std::string key;
    };
    te::Engine& engine_;
    std::vector<Answer> pending_;
};

}  // namespace

DevHost::DevHost(DevHostConfig config) : config_(std::move(config)) {}

std::string DevHost::describe() const {
    std::ostringstream text;
    text << "development host (";
    if (config_.answer_delay > 0) {
        text << "answers rewards after " << config_.answer_delay << " s to '" << config_.receiver
             << "'";
    } else {
        text << "never answers rewards";
    }
    text << ")";
    return text.str();
}

te::JavaCreateResult DevHost::create_object(std::string_view class_name) noexcept {
    // Building the strings and the helper can throw, and an exception leaving a noexcept function
    // would end the program, so it becomes an error result.
    try {
        if (class_name != SendMsgAndroidUtil::JavaClassStr) {
            return {{}, "the development host has no class " + std::string(class_name)};
        }
        return {te::JavaObject(std::make_shared<DevHelper>(std::string(class_name))), {}};
    } catch (...) {
        return {{}, "out of memory"};
    }
}

te::JavaCallResult DevHost::call_void(const te::JavaObject& object, std::string_view method,
                                      std::string_view arg) noexcept {
    try {
        // A null holder fails this cast too and is refused the same way.
        if (!dynamic_cast<const DevHelper*>(object.holder())) {
            return {false, "cannot call " + std::string(method) +
                               ": the handle does not come from the development host"};
        }
        if (method != SendMsgAndroidUtil::methodNameStr) {
            return {false, "the development host has no method " + std::string(method)};
        }
        const std::string text(arg);
        te::log_info("host <- " + text);
        // The player confirmed leaving: the host closes the game, as Android closes the app.
        if (text == "ExitGame") {
            // With no engine attached the message is only logged, and the call still succeeds.
            if (engine_) {
                te::log_info("development host: closing the game");
                engine_->request_quit();
            }
        }
        if (text.starts_with("Reward") && config_.answer_delay > 0) {
            if (!engine_) {
                te::log_warning("development host: no engine runs, " + text + " is not answered");
            } else {
                engine_->system<DevHostAnswers>().add(config_.answer_delay, config_.receiver, text);
            }
        }
        // Success means the message was taken, not that something follows: other texts, and
        // rewards that will not be answered, end here too.
        return {true, {}};
    } catch (...) {
        return {false, "out of memory"};
    }
}

std::unique_ptr<te::JavaBridge> make_dev_host(DevHostConfig config) {
    return std::make_unique<DevHost>(std::move(config));
}
