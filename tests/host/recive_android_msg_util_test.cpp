// The incoming side: the receiver's survival across scenes, rewards by key, custom amounts.
#include <optional>
#include <string>
#include <vector>

#include "host_test_support.h"

namespace host_test {
namespace {

using te::LogEntry;
using te::LogLevel;

// A u8 literal is made of char8_t in C++20 and does not convert to std::string, so its bytes are
// copied one by one and stay the same UTF-8.
std::string bytes(std::u8string_view text) {
    return {text.begin(), text.end()};
}

class ReciveAndroidMsgUtilTest : public HostTest {
  protected:
    std::vector<ReciveAndroidMsgUtil*> receivers() {
        return scene().all_components<ReciveAndroidMsgUtil>(true);
    }
};

// The shared mark holds the name of the scene whose receiver was last kept, and a newly loaded
// receiver is compared with it. Boot sets the mark; Menu brings no receiver and leaves it alone;
// the second Boot matches, so its copy goes; Game differs, so its receiver stays and the mark
// moves on.
TEST_F(ReciveAndroidMsgUtilTest, TheFirstReceiverOutlivesSceneLoadsAndItsCopiesGo) {
    load(scene_json(false, false, true), "Boot");
    ASSERT_EQ(receivers().size(), 1u);
    // Four more loads follow, and a raw pointer would dangle if one of them destroyed the
    // receiver.
    const te::Ref<ReciveAndroidMsgUtil> first = receivers()[0];
    EXPECT_EQ(ReciveAndroidMsgUtil::shared(engine()).mark, "Boot");

    load(scene_json(false, false, false), "Menu");
    EXPECT_EQ(receivers(), (std::vector<ReciveAndroidMsgUtil*>{first.get()}));
    EXPECT_EQ(ReciveAndroidMsgUtil::shared(engine()).mark, "Boot")
        << "no receiver was made in Menu";

    // Back in a scene of the same name: the copy it brings is destroyed at once.
    load(scene_json(false, false, true), "Boot");
    frames(1);
    EXPECT_EQ(receivers(), (std::vector<ReciveAndroidMsgUtil*>{first.get()}));
    // Messages are addressed to the receiver by object name, so the name must lead to the
    // surviving object and not to the copy that was just destroyed.
    EXPECT_EQ(scene().find(kReceiver), &first->object());
    EXPECT_EQ(ReciveAndroidMsgUtil::Instance(engine()), first.get());

    // A scene of another name keeps its receiver as well.
    load(scene_json(false, false, true), "Game");
    EXPECT_EQ(receivers().size(), 2u);
    EXPECT_EQ(ReciveAndroidMsgUtil::shared(engine()).mark, "Game");
    // The mark already reads "Game" here, so the receiver of this load is a duplicate and the
    // count stays at two instead of growing to three.
    load(scene_json(false, false, true), "Game");
    EXPECT_EQ(receivers().size(), 2u);
    EXPECT_EQ(receivers()[0], first.get());
}

// The callback records whether the log line exists at the moment it runs. The first answer must
// record false. By the second answer the first line is already in the log, so only the number of
// runs is checked there and not the recorded value.
TEST_F(ReciveAndroidMsgUtilTest, ARewardRunsItsCallbackOncePerMessageThenLogs) {
    load(scene_json(true, true, true));
    std::vector<bool> logged_before;
    // This registers the callback under "Reward" plus the ad type, which is the text kRewardKey
    // holds and the key the answers below use.
    SendMsgAndroidUtil::Instance(engine())->ClickWatchAdBtn(
        "ResurrectionCharacter", reviver(),
        [&] { logged_before.push_back(log().contains("有参奖励发放!")); });
    log().clear();
    auto* rx = ReciveAndroidMsgUtil::Instance(engine());
    ASSERT_NE(rx, nullptr);
    rx->GetAndroidMsg(kRewardKey);
    EXPECT_EQ(logged_before, (std::vector<bool>{false})) << "the callback runs before the line";
    rx->GetAndroidMsg(kRewardKey);
    EXPECT_EQ(logged_before.size(), 2u) << "the entry stays for a repeated answer";
    EXPECT_EQ(log().entries(), (std::vector<LogEntry>{{LogLevel::info, "有参奖励发放!"},
                                                      {LogLevel::info, "有参奖励发放!"}}));
}

// Revive() registers the real key first, so a table exists and each failure comes from the key
// itself. The keys differ from the registered one in letter case, a trailing space, a missing
// prefix or a missing type, which rules out trimming, case folding and prefix matching.
TEST_F(ReciveAndroidMsgUtilTest, KeysMatchExactlyAndUnknownOnesAreLogged) {
    load(scene_json(true, true, true));
    reviver().Revive();
    auto* rx = ReciveAndroidMsgUtil::Instance(engine());
    log().clear();
    const std::string keys[] = {"rewardResurrectionCharacter",
                                "RewardresurrectionCharacter",
                                "RewardResurrectionCharacter ",
                                "ResurrectionCharacter",
                                "Reward",
                                "",
                                bytes(u8"Reward复活")};
    // The key is appended to the message untouched: the trailing space survives, and the empty key
    // leaves the bare prefix.
    std::vector<std::string> expected;
    for (const auto& key : keys) {
        rx->GetAndroidMsg(key);
        expected.push_back("参数异常或未注册Action:" + key);
    }
    EXPECT_EQ(lines(LogLevel::error), expected);
    EXPECT_EQ(Reviver::revivals, 0);
}

// The first answer finds a bridge whose actDict has not been made, because no request was sent.
// The Menu scene has neither bridge nor receiver of its own; the receiver from the first scene
// outlives the load and takes the second answer. Both cases end in the same error as an unknown
// key.
TEST_F(ReciveAndroidMsgUtilTest, AnAnswerWithNoBridgeOrNoTableIsUnregistered) {
    load(scene_json(true, false, true));
    ReciveAndroidMsgUtil::Instance(engine())->GetAndroidMsg(kRewardKey);  // bridge, no table yet
    load(scene_json(false, false, false), "Menu");
    ReciveAndroidMsgUtil::Instance(engine())->GetAndroidMsg(kRewardKey);  // no bridge at all
    EXPECT_EQ(lines(LogLevel::error),
              (std::vector<std::string>{"参数异常或未注册Action:" + kRewardKey,
                                        "参数异常或未注册Action:" + kRewardKey}));
}

// The amount is whatever follows the last lowercase m, or the whole text if there is none: "mm5m6"
// gives 6, "25" gives 25, and "M12" is read whole and refused. Zero is neither granted nor logged.
TEST_F(ReciveAndroidMsgUtilTest, CustomRewardReadsTheAmountAfterTheLastLowercaseM) {
    load(scene_json(false, true, true));
    auto* rx = ReciveAndroidMsgUtil::Instance(engine());
    ASSERT_NE(rx, nullptr);
    std::vector<int> granted;
    // The reviver owns this handler and has to stay alive through the whole loop, since a handler
    // whose owner has gone is dropped with a warning.
    rx->rewardAct = te::OwnedCallback<int>(reviver(), [&](int n) { granted.push_back(n); });

    auto info = [](std::string text) { return LogEntry{LogLevel::info, std::move(text)}; };
    auto error = [](std::string text) { return LogEntry{LogLevel::error, std::move(text)}; };
    // An empty granted means the handler must not run, and log is the complete list of entries
    // expected for that one call.
    struct Case {
        std::string text;
        std::optional<int> granted;
        std::vector<LogEntry> log;
    };
    // The form is checked before the range: "m99999999999x" is reported as not an integer,
    // although its digits alone exceed 32 bits. Both ends of the int range are accepted and the
    // next value beyond each is refused. Nothing after the m counts as a missing amount, while a
    // single blank counts as a malformed one and appears untrimmed in the error.
    const Case cases[] = {
        {"abcm-5", -5, {info("自定义:-5")}},
        {"Goldm25", 25, {info("自定义:25")}},
        {"m25", 25, {info("自定义:25")}},
        {"25", 25, {info("自定义:25")}},
        {" 25 ", 25, {info("自定义:25")}},
        {"m\t+7\r\n", 7, {info("自定义:7")}},
        {"mm5m6", 6, {info("自定义:6")}},
        {bytes(u8"金币m12"), 12, {info("自定义:12")}},
        {"m0012", 12, {info("自定义:12")}},
        {"m2147483647", 2147483647, {info("自定义:2147483647")}},
        {"m-2147483648", -2147483648, {info("自定义:-2147483648")}},
        {"m0", std::nullopt, {}},
        {"m-0", std::nullopt, {}},
        {"m", std::nullopt, {error("未添加数量")}},
        {"", std::nullopt, {error("未添加数量")}},
        {"25m", std::nullopt, {error("未添加数量")}},
        {"m12x", std::nullopt, {error("自定义数量不是整数:12x")}},
        {"M12", std::nullopt, {error("自定义数量不是整数:M12")}},
        {"m1 2", std::nullopt, {error("自定义数量不是整数:1 2")}},
        {"m+-3", std::nullopt, {error("自定义数量不是整数:+-3")}},
        {"m-", std::nullopt, {error("自定义数量不是整数:-")}},
        {"m ", std::nullopt, {error("自定义数量不是整数: ")}},
        {"m99999999999x", std::nullopt, {error("自定义数量不是整数:99999999999x")}},
        {"m2147483648", std::nullopt, {error("自定义数量超出32位整数范围:2147483648")}},
        {"m-2147483649", std::nullopt, {error("自定义数量超出32位整数范围:-2147483649")}},
        {"m99999999999999999999",
         std::nullopt,
         {error("自定义数量超出32位整数范围:99999999999999999999")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("CustomReward(\"" + c.text + "\")");
        granted.clear();
        log().clear();
        // As the host calls it: by name, with the text.
        ASSERT_TRUE(engine().call_now(kReceiver, "CustomReward", c.text));
        // Comparing whole vectors also catches a handler that runs twice, or one that runs for a
        // refused text.
        EXPECT_EQ(granted, c.granted ? std::vector<int>{*c.granted} : std::vector<int>{});
        EXPECT_EQ(log().entries(), c.log);
    }
}

// "m5" arrives with no handler set and logs just the amount. "m6" finds a handler whose owner is
// gone, so the warning comes before the amount. "m7" logs the amount alone, because the dead
// handler was cleared by the call before it and the warning is not repeated.
TEST_F(ReciveAndroidMsgUtilTest, CustomRewardLogsTheAmountWithOrWithoutAHandler) {
    load(scene_json(false, true, true));
    auto* rx = ReciveAndroidMsgUtil::Instance(engine());
    rx->CustomReward("m5");
    // A handler whose owner has gone is dropped, and the amount is still logged.
    rx->rewardAct =
        te::OwnedCallback<int>(reviver(), [](int) { ADD_FAILURE() << "owner is gone"; });
    // The Reviver component sits on this object, so destroying the object takes the handler's
    // owner away.
    scene().destroy(find("GameController"));
    rx->CustomReward("m6");
    rx->CustomReward("m7");
    EXPECT_EQ(log().entries(),
              (std::vector<LogEntry>{{LogLevel::info, "自定义:5"},
                                     {LogLevel::warning, "自定义奖励回调已失效,已丢弃"},
                                     {LogLevel::info, "自定义:6"},
                                     {LogLevel::info, "自定义:7"}}));
}

}  // namespace
}  // namespace host_test
