#pragma once
// Fixtures of the host bridge tests: a fake Java bridge that records what the game sends, a
// component that asks for a revive like the level controller does, and small scenes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/game_types.h"
#include "host/host_bridge.h"
#include "host/recive_android_msg_util.h"
#include "host/send_msg_android_util.h"
#include "platform/java/java_bridge.h"
#include "support/engine_test.h"

namespace host_test {

// What the fake bridge saw, shared with the test after the bridge is handed over.
struct FakeHost {
    struct Sent {
        int helper;  // which created helper got it, counted from 1
        std::string text;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent;
    int created = 0;
    bool refuse = false;        // creation fails while set
    te::JavaDeliverFn deliver;  // the hook a Java-side call would reach

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& s : sent)
            out.push_back(s.text);
        return out;
    }
};

class FakeBridge final : public te::JavaBridge {
  public:
    explicit FakeBridge(std::shared_ptr<FakeHost> host) : host_(std::move(host)) {}

    bool has_java() const noexcept override { return true; }
    std::string describe() const override { return "fake host"; }

    te::JavaCreateResult create_object(std::string_view class_name) noexcept override {
        if (host_->refuse) return {{}, "refused by the test"};
        if (class_name != SendMsgAndroidUtil::JavaClassStr) return {{}, "unknown class"};
        return {te::JavaObject(std::make_shared<Helper>(++host_->created)), {}};
    }

    te::JavaCallResult call_void(const te::JavaObject& object, std::string_view method,
                                 std::string_view arg) noexcept override {
        const auto* helper = dynamic_cast<const Helper*>(object.holder());
        if (!helper || method != "invoke") return {false, "not the helper's invoke"};
        host_->sent.push_back({helper->id, std::string(arg)});
        return {true, {}};
    }

    void set_deliver_handler(te::JavaDeliverFn handler) override {
        host_->deliver = std::move(handler);
    }

  private:
    struct Helper final : te::JavaObject::Holder {
        explicit Helper(int n) : Holder(std::string(SendMsgAndroidUtil::JavaClassStr)), id(n) {}
        int id;
    };
    std::shared_ptr<FakeHost> host_;
};

// Asks for a revive the way the level controller does; counts the revivals it receives.
class Reviver : public te::Component {
  public:
    static inline int revivals = 0;  // over every Reviver, destroyed ones included
    static inline std::thread::id thread;
    int mine = 0;

    void Revive() {
        if (SendMsgAndroidUtil* bridge = SendMsgAndroidUtil::Instance(engine())) {
            bridge->ClickWatchAdBtn("ResurrectionCharacter", *this, [this] {
                // Touches the object itself: after its destruction this would be a use after free.
                ++mine;
                ++revivals;
                thread = std::this_thread::get_id();
            });
        }
    }
};

inline const std::string kRewardKey = "RewardResurrectionCharacter";
inline const std::string kReceiver = "AndroidMsgReceiver";

// A scene with a bridge, a revive requester and a receiver; each part optional.
inline std::string scene_json(bool bridge, bool reviver, bool receiver,
                              const std::string& receiver_name = kReceiver) {
    std::vector<std::string> objects;
    if (bridge)
        objects.push_back(
            R"({"id": "bridge", "name": "Bridge", "components": [{"type": "SendMsgAndroidUtil"}]})");
    if (reviver)
        objects.push_back(
            R"({"id": "gc", "name": "GameController", "components": [{"type": "Reviver"}]})");
    if (receiver)
        objects.push_back(R"({"id": "rx", "name": ")" + receiver_name +
                          R"(", "components": [{"type": "ReciveAndroidMsgUtil"}]})");
    std::string json = R"({"objects": [)";
    for (size_t i = 0; i < objects.size(); ++i)
        json += (i ? ", " : "") + objects[i];
    return json + "]}";
}

inline void register_reviver(te::Registry& r) {
    r.component<Reviver>("Reviver").op("Revive", &Reviver::Revive);
}

// The configuration of an engine of the game's types whose host is `host`, through a fake
// bridge.
inline te::EngineConfig with_fake_host(const std::shared_ptr<FakeHost>& host) {
    te::EngineConfig config;
    config.types = {register_game_types, register_reviver};
    config.host_link = make_host_link(std::make_unique<FakeBridge>(host));
    return config;
}

// A headless engine with the host types and the fake bridge as its host link; the test's
// Reviver counts start at zero.
class HostTest : public te::test::EngineTest {
  protected:
    HostTest() : HostTest(std::make_shared<FakeHost>()) {}
    explicit HostTest(std::shared_ptr<FakeHost> host)
        : te::test::EngineTest(with_fake_host(host)), host_(std::move(host)) {
        Reviver::revivals = 0;
        Reviver::thread = {};
        log().clear();
    }

    FakeHost& host() { return *host_; }
    Reviver& reviver() { return *find("GameController").get_component<Reviver>(); }
    SendMsgAndroidUtil& bridge() { return *find("Bridge").get_component<SendMsgAndroidUtil>(); }
    std::vector<std::string> lines(te::LogLevel level) {
        std::vector<std::string> out;
        for (const auto& e : log().entries())
            if (e.level == level) out.push_back(e.text);
        return out;
    }

  private:
    std::shared_ptr<FakeHost> host_;
};

}  // namespace host_test
