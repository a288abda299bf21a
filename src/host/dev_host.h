#pragma once
// A stand-in for the Android host on desktop. It offers the host helper class, logs every
// message the game sends, and answers a rewarded-video request ("Reward...") after a simulated
// video by calling the receiver's GetAndroidMsg with the same key, so revive can be played
// without a phone. "ExitGame" closes the game (the engine is asked to quit). The wait runs on the
// engine's unscaled clock: a frozen game (time scale 0 on the failure panel) still gets its answer,
// and nothing sleeps.
#include <memory>
#include <string>
#include <string_view>

#include "platform/java/java_bridge.h"

// Object name the host's calls go to; scenes name their ReciveAndroidMsgUtil object so.
inline constexpr std::string_view kHostReceiverName = "AndroidMsgReceiver";

struct DevHostConfig {
    // Seconds of real time the simulated video lasts; 0 (or less) never answers.
    double answer_delay = 2.0;
    // Scene object the answers are addressed to.
    std::string receiver = std::string(kHostReceiverName);
};

class DevHost final : public te::JavaBridge {
  public:
    explicit DevHost(DevHostConfig config = {});

    const DevHostConfig& config() const { return config_; }

    bool has_java() const noexcept override { return false; }
    std::string describe() const override;
    // Only the host helper class can be made.
    te::JavaCreateResult create_object(std::string_view class_name) noexcept override;
    // Only the helper's "invoke", on a helper made here.
    te::JavaCallResult call_void(const te::JavaObject& object, std::string_view method,
                                 std::string_view arg) noexcept override;
    // Answers go straight to the engine's queue; no Java calls in to be passed on.
    void set_deliver_handler(te::JavaDeliverFn) override {}
    // The engine whose game it hosts: "ExitGame" closes it, rewards are answered to it.
    void attach(te::Engine* engine) override { engine_ = engine; }

  private:
    DevHostConfig config_;
    te::Engine* engine_ = nullptr;
};

std::unique_ptr<te::JavaBridge> make_dev_host(DevHostConfig config = {});
