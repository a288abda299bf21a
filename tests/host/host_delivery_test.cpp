// Host calls reaching the game: queued from any thread, run on the main thread next frame,
// never into an object whose scene is gone; and the development host's simulated video.
#include <string>
#include <thread>
#include <vector>

#include "host/dev_host.h"
#include "host_test_support.h"

namespace host_test {
namespace {

using te::LogLevel;

class HostDeliveryTest : public HostTest {};

TEST_F(HostDeliveryTest, ACallFromAnotherThreadRunsOnTheMainThreadNextFrame) {
    load(scene_json(true, true, true));
    reviver().Revive();
    ASSERT_TRUE(host().deliver) << "the host bridge installs its delivery hook";

    std::thread java([&] { host().deliver(kReceiver, "GetAndroidMsg", kRewardKey); });
    java.join();
    EXPECT_EQ(Reviver::revivals, 0) << "queued, not run on the caller's thread";

    frames(1);
    EXPECT_EQ(Reviver::revivals, 1);
    EXPECT_EQ(Reviver::thread, std::this_thread::get_id());
    frames(1);
    EXPECT_EQ(Reviver::revivals, 1) << "run once";
}

TEST_F(HostDeliveryTest, CallsToUnknownObjectsOrOperationsAreLoggedAndDropped) {
    load(scene_json(true, true, true));
    reviver().Revive();
    host().deliver("Nobody", "GetAndroidMsg", kRewardKey);
    host().deliver(kReceiver, "GetAndroidMessage", kRewardKey);
    frames(1);
    const auto warnings = lines(LogLevel::warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("'Nobody'"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("GetAndroidMessage"), std::string::npos) << warnings[1];
    EXPECT_TRUE(lines(LogLevel::error).empty());
    EXPECT_EQ(Reviver::revivals, 0);
}

TEST(HostDeliveryWithoutEngine, IsLoggedAndDropped) {
    te::Log::set_stderr_enabled(false);
    te::ScopedMemoryLog log;
    ASSERT_EQ(te::Engine::current(), nullptr);
    auto host = std::make_shared<FakeHost>();
    // A link whose engine never came, or has gone.
    const std::shared_ptr<te::HostLink> link = make_host_link(std::make_unique<FakeBridge>(host));
    std::thread java([&] { host->deliver(kReceiver, "GetAndroidMsg", kRewardKey); });
    java.join();
    EXPECT_TRUE(log->contains(LogLevel::warning, "host call GetAndroidMsg to '" + kReceiver +
                                                     "' dropped: no engine is running"));
    te::Log::set_stderr_enabled(true);
}

// The revive requester goes with its scene; the host answers later. Run under
// AddressSanitizer, a callback into the destroyed requester would be reported.
TEST_F(HostDeliveryTest, ARewardAfterTheSceneWasLeftTouchesNothingOfIt) {
    load(scene_json(true, true, true), "Game");
    reviver().Revive();
    load(scene_json(true, false, false), "Menu");
    frames(2);  // the old scene's memory is gone by now
    log().clear();

    host().deliver(kReceiver, "GetAndroidMsg", kRewardKey);
    frames(1);
    EXPECT_EQ(Reviver::revivals, 0);
    EXPECT_EQ(lines(LogLevel::error),
              (std::vector<std::string>{"参数异常或未注册Action:" + kRewardKey}));

    // The same scene again: its new bridge has no registration either.
    load(scene_json(true, true, true), "Game");
    frames(1);
    log().clear();
    host().deliver(kReceiver, "GetAndroidMsg", kRewardKey);
    frames(1);
    EXPECT_EQ(Reviver::revivals, 0);
    EXPECT_EQ(lines(LogLevel::error),
              (std::vector<std::string>{"参数异常或未注册Action:" + kRewardKey}));
}

TEST_F(HostDeliveryTest, ABridgeKeptAcrossScenesDropsTheRegistrationsOfALeftScene) {
    load(scene_json(true, true, true), "Game");
    scene().keep_alive(find("Bridge"));
    reviver().Revive();
    load(scene_json(false, true, false), "Game2");
    frames(2);
    log().clear();

    // The requester is gone: its callback is dropped, not run.
    host().deliver(kReceiver, "GetAndroidMsg", kRewardKey);
    frames(1);
    EXPECT_EQ(Reviver::revivals, 0);
    EXPECT_EQ(lines(LogLevel::warning),
              (std::vector<std::string>{"奖励回调已失效,已丢弃:" + kRewardKey}));

    // A requester of the new scene registers afresh, and a dead entry would not block it.
    load(scene_json(false, true, false), "Game3");
    reviver().Revive();
    load(scene_json(false, true, false), "Game4");
    reviver().Revive();
    host().deliver(kReceiver, "GetAndroidMsg", kRewardKey);
    frames(1);
    EXPECT_EQ(Reviver::revivals, 1);
    EXPECT_EQ(reviver().mine, 1);
}

class DevHostTest : public HostTest {
  protected:
    void use_dev_host(double delay) {
        te::EngineConfig config;
        config.types = {register_game_types, register_reviver};
        config.host_link = make_host_link(make_dev_host({delay, kReceiver}));
        restart(std::move(config));
        log().clear();
    }
    // Steps frames until `done` or the cap; the cap is far above the delays used.
    template <class Pred>
    void frames_until(Pred done, int cap = 600) {
        for (int i = 0; i < cap && !done(); ++i)
            frames(1);
    }
};

TEST_F(DevHostTest, AnswersARewardAfterItsVideoEvenWhenTheGameIsFrozen) {
    use_dev_host(0.05);
    load(scene_json(true, true, true));
    engine().time().set_scale(0);  // the failure panel freezes the game
    SendMsgAndroidUtil::Instance(engine())->ClickOpenUIBtn("OpenFailPanel", true);
    reviver().Revive();
    EXPECT_EQ(Reviver::revivals, 0) << "the video takes its time";

    frames_until([] { return Reviver::revivals > 0; });
    EXPECT_EQ(Reviver::revivals, 1);
    EXPECT_TRUE(log().contains(LogLevel::info, "host <- OpenOpenFailPanel"));
    EXPECT_TRUE(log().contains(LogLevel::info, "host <- " + kRewardKey));
    EXPECT_TRUE(log().contains(LogLevel::info, "有参奖励发放!"));
    EXPECT_TRUE(lines(LogLevel::error).empty());

    frames(60);
    EXPECT_EQ(Reviver::revivals, 1) << "one answer per request";
}

TEST_F(DevHostTest, ADelayOfZeroNeverAnswers) {
    use_dev_host(0);
    load(scene_json(true, true, true));
    reviver().Revive();
    frames(600);
    EXPECT_EQ(Reviver::revivals, 0);
    EXPECT_TRUE(log().contains(LogLevel::info, "host <- " + kRewardKey));
}

TEST_F(DevHostTest, ExitGameClosesTheGameAndNothingElseDoes) {
    use_dev_host(0.05);
    load(scene_json(true, true, true));
    SendMsgAndroidUtil* bridge = SendMsgAndroidUtil::Instance(engine());
    ASSERT_NE(bridge, nullptr);
    bridge->ClickQuitCurrentGameBtn();  // leaving a level is not leaving the game
    bridge->ClickHomeBtn();
    EXPECT_FALSE(engine().quit_requested());
    bridge->ClickExitGameBtn();
    EXPECT_TRUE(log().contains(LogLevel::info, "host <- ExitGame"));
    EXPECT_TRUE(engine().quit_requested());
}

TEST_F(DevHostTest, OffersOnlyTheHelperAndItsInvoke) {
    DevHost dev;
    EXPECT_EQ(dev.config().answer_delay, 2.0);
    EXPECT_EQ(dev.config().receiver, kHostReceiverName);
    EXPECT_FALSE(dev.create_object("com.example.Other"));
    const auto helper = dev.create_object(SendMsgAndroidUtil::JavaClassStr);
    ASSERT_TRUE(helper) << helper.error;
    EXPECT_FALSE(dev.call_void(helper.object, "invokeLater", "x"));
    EXPECT_FALSE(dev.call_void(te::JavaObject(), "invoke", "x"));
    EXPECT_TRUE(dev.call_void(helper.object, "invoke", "StartGame"));
    EXPECT_TRUE(log().contains(LogLevel::info, "host <- StartGame"));
}

}  // namespace
}  // namespace host_test
