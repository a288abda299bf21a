// The outgoing channel: the wire texts, the lookup with its helper creation, and the
// registration of rewarded-video requests.
#include <functional>
#include <string>
#include <vector>

#include "host_test_support.h"

namespace host_test {
namespace {

using te::LogLevel;

std::string bytes(std::u8string_view text) {
    return {text.begin(), text.end()};
}

class SendMsgAndroidUtilTest : public HostTest {};

// All cases share one bridge and one helper. The created count at the end shows that none of the
// operations made a second helper.
TEST_F(SendMsgAndroidUtilTest, EveryOperationSendsItsWireText) {
    load(scene_json(true, true, false));
    // The lookup has to come before the sends, because it is what creates the helper; without one,
    // a send stops quietly and the cases would see nothing.
    ASSERT_EQ(SendMsgAndroidUtil::Instance(engine()), &bridge());

    using Send = std::function<void(SendMsgAndroidUtil&)>;
    // As a scene button does: by name through the registry.
    auto button = [this](const std::string& op, te::Json arg = nullptr) -> Send {
        // op and arg are captured by value because the returned function runs long after button()
        // has returned. A null Json stands for "no argument" and is passed on as a null pointer.
        return [this, op, arg](SendMsgAndroidUtil& b) {
            std::string error;
            // ASSERT_TRUE needs a function returning void and leaves just this lambda on failure,
            // so the loop still goes on to compare what was sent.
            ASSERT_TRUE(engine().registry().call(b, op, arg.is_null() ? nullptr : &arg, error))
                << op << ": " << error;
        };
    };
    Reviver& owner = reviver();
    struct Case {
        const char* call;
        Send send;
        std::string text;
    };
    // The texts are compared exactly, odd spellings included, because the Java side receives them
    // as they are. Two operations may share a text: ClickPauseBtn(false) and ClickContinueGameBtn
    // both send "ContinueGame". ClickOpenUIBtn and ClickWatchAdBtn are called directly, since
    // button() passes at most one Json argument and these take two values or a callback.
    const Case cases[] = {
        {"ClickOpenSettingBtn(true)", button("ClickOpenSettingBtn", true), "OpenSetting"},
        {"ClickOpenSettingBtn(false)", button("ClickOpenSettingBtn", false), "CloseSetting"},
        {"ClickStartGameBtn", button("ClickStartGameBtn"), "StartGame"},
        {"ClickPauseBtn(true)", button("ClickPauseBtn", true), "PauseGame"},
        {"ClickPauseBtn(false)", button("ClickPauseBtn", false), "ContinueGame"},
        {"ClickContinueGameBtn", button("ClickContinueGameBtn"), "ContinueGame"},
        {"ClickQuitCurrentGameBtn", button("ClickQuitCurrentGameBtn"), "QuitCurrentGame"},
        {"GameOver", button("GameOver"), "GameOver"},
        {"ClickRestartGameBtn", button("ClickRestartGameBtn"), "RestartGame"},
        {"ClickExitGameBtn", button("ClickExitGameBtn"), "ExitGame"},
        {"ClickReturnBtn", button("ClickReturnBtn"), "ReturnBtn"},
        {"ClickHomeBtn", button("ClickHomeBtn"), "HomeBtn"},
        {"ClickBgMusicBtn(true)", button("ClickBgMusicBtn", true), "OpenBgMusic"},
        {"ClickBgMusicBtn(false)", button("ClickBgMusicBtn", false), "CloseBgMusic"},
        {"ClickAudioBtn(true)", button("ClickAudioBtn", true), "OpenAudio"},
        {"ClickAudioBtn(false)", button("ClickAudioBtn", false), "CloseAudio"},
        {"ClickVibrateBtn(true)", button("ClickVibrateBtn", true), "OpenVibrate"},
        {"ClickVibrateBtn(false)", button("ClickVibrateBtn", false), "CloseVibrate"},
        {"ClickRankBtn(true)", button("ClickRankBtn", true), "OpenRank"},
        {"ClickRankBtn(false)", button("ClickRankBtn", false), "CloseRank"},
        {"ClickOpenSkinBtn(true)", button("ClickOpenSkinBtn", true), "OpenSelectSkin"},
        {"ClickOpenSkinBtn(false)", button("ClickOpenSkinBtn", false), "CloseSelectSkin"},
        {"ClickSelectBtn(NextLevel)", button("ClickSelectBtn", "NextLevel"), "ClickNextLevel"},
        {"ClickSelectBtn(3Level)", button("ClickSelectBtn", "3Level"), "Click3Level"},
        {"ClickSelectBtn(Chinese)", button("ClickSelectBtn", bytes(u8"第三关")),
         bytes(u8"Click第三关")},
        {"ClickConfirmBtn", button("ClickConfirmBtn"), "ConfirmBtn"},
        {"ClickCancleBtn", button("ClickCancleBtn"), "CancleBtn"},
        {"ClickBuyBtn", button("ClickBuyBtn"), "BuyBtn"},
        {"ClickStoreBtn", button("ClickStoreBtn"), "StoreBtn"},
        {"ClickSkillUpBtn(Speed)", button("ClickSkillUpBtn", "Speed"), "SkillUpSpeed"},
        {"ClickUseSkillBtn", button("ClickUseSkillBtn"), "UseSkillBtn"},
        {"ClickOpenUIBtn(SelectLevel, true)",
         [](SendMsgAndroidUtil& b) { b.ClickOpenUIBtn("SelectLevel", true); }, "OpenSelectLevel"},
        {"ClickOpenUIBtn(SelectLevel, false)",
         [](SendMsgAndroidUtil& b) { b.ClickOpenUIBtn("SelectLevel", false); }, "CloseSelectLevel"},
        {"ClickWatchAdBtn(ResurrectionCharacter)",
         [&owner](SendMsgAndroidUtil& b) {
             b.ClickWatchAdBtn("ResurrectionCharacter", owner, [] {});
         },
         "RewardResurrectionCharacter"},
        {"LoadScene(MainScene)", button("LoadScene", "MainScene"), "LoadMainScene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Clearing before each case lets the comparison demand exactly one message. The 1 beside
        // the text is the number of the helper that received it.
        host().sent.clear();
        c.send(bridge());
        EXPECT_EQ(host().sent, (std::vector<FakeHost::Sent>{{1, c.text}}));
    }
    EXPECT_EQ(host().created, 1);
    EXPECT_TRUE(lines(LogLevel::error).empty());
    EXPECT_TRUE(lines(LogLevel::warning).empty());
}

TEST_F(SendMsgAndroidUtilTest, OutcomePanelsSayOpenTwice) {
    load(scene_json(true, false, false));
    SendMsgAndroidUtil* b = SendMsgAndroidUtil::Instance(engine());
    ASSERT_NE(b, nullptr);
    // The panel names already begin with "Open"; the prefix is added all the same.
    b->ClickOpenUIBtn("OpenFailPanel", true);
    b->ClickOpenUIBtn("OpenLevelCompletePanel", true);
    b->ClickOpenUIBtn("OpenFinalCompletePanel", true);
    // With false the prefix becomes "Close", and the "Open" inside the panel name stays where it
    // is.
    b->ClickOpenUIBtn("OpenFailPanel", false);
    EXPECT_EQ(host().texts(),
              (std::vector<std::string>{"OpenOpenFailPanel", "OpenOpenLevelCompletePanel",
                                        "OpenOpenFinalCompletePanel", "CloseOpenFailPanel"}));
}

// The first lookup finds the bridge, stores it in the static instance and creates helper 1. The
// second returns the stored bridge without asking the host again, so created stays at 1.
TEST_F(SendMsgAndroidUtilTest, LookupMakesOneHelperWhileItsBridgeLives) {
    load(scene_json(true, false, false));
    EXPECT_EQ(SendMsgAndroidUtil::Instance(engine()), &bridge());
    EXPECT_EQ(SendMsgAndroidUtil::Instance(engine()), &bridge());
    EXPECT_EQ(host().created, 1);
    EXPECT_TRUE(SendMsgAndroidUtil::instance.same_as(te::Ref<SendMsgAndroidUtil>(bridge())));
}

// An inactive bridge is not found, so nothing is stored and the next lookup starts over. Helper
// creation does not depend on finding a bridge: two failed lookups make two helpers, and the first
// successful one makes the third.
TEST_F(SendMsgAndroidUtilTest, ASceneWithoutAnActiveBridgeMakesAHelperAtEveryLookup) {
    load(R"({"objects": [{"id": "bridge", "name": "Bridge", "active": false,
                          "components": [{"type": "SendMsgAndroidUtil"}]}]})");
    EXPECT_EQ(SendMsgAndroidUtil::Instance(engine()), nullptr);
    EXPECT_EQ(SendMsgAndroidUtil::Instance(engine()), nullptr);
    EXPECT_EQ(host().created, 2);
    find("Bridge").set_active(true);
    EXPECT_EQ(SendMsgAndroidUtil::Instance(engine()), &bridge());
    EXPECT_EQ(host().created, 3);
}

// The Menu lookup makes helper 1 and the Levels lookup makes helper 2. In Game the host refuses,
// so javaObj keeps helper 2 and "GameOver" goes there. A failed creation therefore costs an error
// line but does not cut off the messages.
TEST_F(SendMsgAndroidUtilTest, ANewSceneGetsANewHelperAndAFailedOneKeepsTheOld) {
    load(scene_json(true, false, false), "Menu");
    SendMsgAndroidUtil::Instance(engine())->ClickStartGameBtn();

    load(scene_json(true, false, false), "Levels");
    // The empty instance is what makes the next lookup search again and create a new helper.
    EXPECT_TRUE(SendMsgAndroidUtil::instance.empty()) << "the old bridge went with its scene";
    SendMsgAndroidUtil::Instance(engine())->ClickHomeBtn();

    // From here the fake host turns down creations, while the helpers it has already made still
    // receive messages.
    host().refuse = true;
    load(scene_json(true, false, false), "Game");
    log().clear();
    SendMsgAndroidUtil* b = SendMsgAndroidUtil::Instance(engine());
    ASSERT_EQ(b, &bridge()) << "the lookup finds the bridge even when the helper fails";
    EXPECT_EQ(lines(LogLevel::error), (std::vector<std::string>{"JavaObject异常"}));
    b->GameOver();

    EXPECT_EQ(host().sent,
              (std::vector<FakeHost::Sent>{{1, "StartGame"}, {2, "HomeBtn"}, {2, "GameOver"}}));
}

// Here the refusal starts before the first lookup, so unlike a refusal in a later scene there is
// no earlier helper to fall back on.
TEST_F(SendMsgAndroidUtilTest, WithoutAnyHelperNothingIsSentOrRegistered) {
    host().refuse = true;
    load(scene_json(true, true, true));
    SendMsgAndroidUtil* b = SendMsgAndroidUtil::Instance(engine());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(lines(LogLevel::error), (std::vector<std::string>{"JavaObject异常"}));
    EXPECT_TRUE(SendMsgAndroidUtil::javaObj.empty());
    // The creation error is removed first, so the empty log checked below speaks for the sends
    // alone.
    log().clear();

    b->ClickPauseBtn(true);
    // Revive() asks for the reward through the bridge. The request ends at the helper check,
    // before its callback is stored, which is why the table stays absent.
    reviver().Revive();
    EXPECT_TRUE(host().sent.empty());
    EXPECT_FALSE(b->actDict.has_value()) << "the table is made only past the helper check";
    EXPECT_TRUE(log().entries().empty()) << "a send without a helper stops quietly";

    // The host answering anyway finds nothing to run.
    engine().call_now(kReceiver, "GetAndroidMsg", kRewardKey);
    // No callback was stored, so a reward answer is handled like one with an unknown key and the
    // revive does not run.
    EXPECT_EQ(lines(LogLevel::error),
              (std::vector<std::string>{"参数异常或未注册Action:" + kRewardKey}));
    EXPECT_EQ(Reviver::revivals, 0);
}

// The new config leaves host_link unset. The outcome equals that of a host refusing the helper:
// the bridge is still found, the same error is logged and javaObj stays empty.
TEST_F(SendMsgAndroidUtilTest, AnEngineWithoutAHostLinkHasNoJava) {
    restart(te::EngineConfig{.types = {register_game_types, register_reviver}});
    load(scene_json(true, false, false));
    log().clear();
    EXPECT_EQ(SendMsgAndroidUtil::Instance(engine()), &bridge());
    EXPECT_EQ(lines(LogLevel::error), (std::vector<std::string>{"JavaObject异常"}));
    EXPECT_TRUE(SendMsgAndroidUtil::javaObj.empty());
}

// A helper exists here, so the refusal is due to the empty type alone. It comes before both the
// send and the registration, leaving no message and no table behind.
TEST_F(SendMsgAndroidUtilTest, AnEmptyAdTypeIsRefused) {
    load(scene_json(true, true, false));
    SendMsgAndroidUtil* b = SendMsgAndroidUtil::Instance(engine());
    log().clear();
    b->ClickWatchAdBtn("", reviver(), [] { ADD_FAILURE() << "must never run"; });
    EXPECT_EQ(lines(LogLevel::error), (std::vector<std::string>{"广告类型为空!"}));
    EXPECT_TRUE(host().sent.empty());
    EXPECT_FALSE(b->actDict.has_value());
}

// Both requests reach the host, but the second finds its key taken and its callback is discarded.
// One answer then runs "first" alone. A caller that repeats a request with a new callback must not
// expect that one to run.
TEST_F(SendMsgAndroidUtilTest, ARepeatedRequestSendsAgainButKeepsTheFirstCallback) {
    load(scene_json(true, true, true));
    SendMsgAndroidUtil* b = SendMsgAndroidUtil::Instance(engine());
    std::vector<std::string> ran;
    b->ClickWatchAdBtn("ResurrectionCharacter", reviver(), [&] { ran.push_back("first"); });
    b->ClickWatchAdBtn("ResurrectionCharacter", reviver(), [&] { ran.push_back("second"); });
    EXPECT_EQ(host().texts(), (std::vector<std::string>{kRewardKey, kRewardKey}));
    ASSERT_TRUE(b->actDict.has_value());
    // A single entry after two requests shows that the key is the reward text, not the individual
    // request.
    EXPECT_EQ(b->actDict->size(), 1u);

    engine().call_now(kReceiver, "GetAndroidMsg", kRewardKey);
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
}

}  // namespace
}  // namespace host_test
