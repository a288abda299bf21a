/*
 * Turns the game's button presses and state changes into texts for the Android host. The click
 * methods differ only in the text they build; they all end in Send, which passes it to the shared
 * Java helper. Instance is the only place here that creates that helper, so it has to run before a
 * text can go out. Helper, link number and last found component are static, while actDict belongs
 * to one component, so its pending reward callbacks go with it.
 */
#include "host/send_msg_android_util.h"

#include <memory>
#include <utility>

#include "host/host_bridge.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

SendMsgAndroidUtil* SendMsgAndroidUtil::Instance(te::Engine& engine) {
    const std::uint64_t link = host_link_serial(engine);
    if (link != javaObjLink) {
        // The lookup and the helper came through another engine's bridge.
        instance.reset();
        // Without this reset, a failed creation below would leave the old helper paired with the
        // new link number, and the check in Send would let it through.
        javaObj.reset();
        javaObjLink = link;
    }
    // A hit returns before the creation step, so a helper that could not be made is not tried
    // again while the found component lives.
    if (SendMsgAndroidUtil* found = instance.get()) return found;
    instance = engine.scene().first_component<SendMsgAndroidUtil>();
    // A new scene's bridge gets a helper of its own; without a bridge every lookup tries again.
    te::JavaCreateResult created = host_bridge(engine).create_object(JavaClassStr);
    if (created) {
        javaObj = std::move(created.object);
    } else {
        te::log_error("JavaObject异常");
        te::log_info("host helper " + std::string(JavaClassStr) + ": " + created.error);
    }
    return instance.get();
}

void SendMsgAndroidUtil::Send(const std::string& text) {
    // Instance may have moved the shared helper to another engine's link since this component was
    // found. Such a text is dropped silently, neither queued nor logged.
    if (javaObj.empty() || javaObjLink != host_link_serial(engine())) return;
    // The host answers, if at all, through its own calls; only a failure to hand the text over
    // is worth a line.
    const te::JavaCallResult result = host_bridge(engine()).call_void(javaObj, methodNameStr, text);
    if (!result) te::log_warning("消息发送失败:" + text + " (" + result.error + ")");
}

void SendMsgAndroidUtil::ClickOpenSettingBtn(bool isOpen) {
    Send(isOpen ? "OpenSetting" : "CloseSetting");
}
void SendMsgAndroidUtil::ClickStartGameBtn() {
    Send("StartGame");
}
void SendMsgAndroidUtil::ClickPauseBtn(bool isPause) {
    // The false case sends the same text as ClickContinueGameBtn, so the host cannot tell the two
    // apart.
    Send(isPause ? "PauseGame" : "ContinueGame");
}
void SendMsgAndroidUtil::ClickContinueGameBtn() {
    Send("ContinueGame");
}
void SendMsgAndroidUtil::ClickQuitCurrentGameBtn() {
    Send("QuitCurrentGame");
}
void SendMsgAndroidUtil::GameOver() {
    Send("GameOver");
}
void SendMsgAndroidUtil::ClickRestartGameBtn() {
    Send("RestartGame");
}
void SendMsgAndroidUtil::ClickExitGameBtn() {
    Send("ExitGame");
}
void SendMsgAndroidUtil::ClickReturnBtn() {
    Send("ReturnBtn");
}
void SendMsgAndroidUtil::ClickHomeBtn() {
    Send("HomeBtn");
}
void SendMsgAndroidUtil::ClickBgMusicBtn(bool isOpen) {
    Send(isOpen ? "OpenBgMusic" : "CloseBgMusic");
}
void SendMsgAndroidUtil::ClickAudioBtn(bool isOpen) {
    Send(isOpen ? "OpenAudio" : "CloseAudio");
}
void SendMsgAndroidUtil::ClickVibrateBtn(bool isOpen) {
    Send(isOpen ? "OpenVibrate" : "CloseVibrate");
}
void SendMsgAndroidUtil::ClickRankBtn(bool isOpen) {
    Send(isOpen ? "OpenRank" : "CloseRank");
}
void SendMsgAndroidUtil::ClickOpenSkinBtn(bool isOpen) {
    // The text says SelectSkin, unlike the method name; the host sees only the text.
    Send(isOpen ? "OpenSelectSkin" : "CloseSelectSkin");
}
void SendMsgAndroidUtil::ClickSelectBtn(const std::string& btnName) {
    Send("Click" + btnName);
}
void SendMsgAndroidUtil::ClickConfirmBtn() {
    Send("ConfirmBtn");
}
void SendMsgAndroidUtil::ClickCancleBtn() {
    // The spelling is part of the message, so correcting it here alone would change what the host
    // receives.
    Send("CancleBtn");
}
void SendMsgAndroidUtil::ClickBuyBtn() {
    Send("BuyBtn");
}
void SendMsgAndroidUtil::ClickStoreBtn() {
    Send("StoreBtn");
}
void SendMsgAndroidUtil::ClickSkillUpBtn(const std::string& skillName) {
    Send("SkillUp" + skillName);
}
void SendMsgAndroidUtil::ClickUseSkillBtn() {
    Send("UseSkillBtn");
}
void SendMsgAndroidUtil::ClickOpenUIBtn(const std::string& uiName, bool isOpen) {
    // The name is appended unchecked: "Shop" with false gives "CloseShop", and "Audio" with true
    // gives "OpenAudio", the same text as ClickAudioBtn(true).
    Send((isOpen ? "Open" : "Close") + uiName);
}

void SendMsgAndroidUtil::ClickWatchAdBtn(const std::string& adType, RewardCallback act) {
    if (adType.empty()) {
        te::log_error("广告类型为空!");
        return;
    }
    // One string serves as both map key and message: type "Coin" gives "RewardCoin".
    const std::string key = "Reward" + adType;
    // Without a helper the host can never answer, so nothing is registered.
    if (javaObj.empty()) return;
    // Created only once; a second emplace on the optional would discard the callbacks already
    // waiting.
    if (!actDict) actDict.emplace();
    auto [entry, added] = actDict->try_emplace(key, std::move(act));
    // The first callback stays; one whose owner has gone (a scene left while this bridge was
    // kept) no longer counts and gives way to the new request.
    if (!added && !entry->second.live()) entry->second = std::move(act);
    // Sent after registering, so that an answer finds its entry. A repeated request is sent too,
    // even when the earlier callback stayed and the new one was dropped.
    Send(key);
}

void SendMsgAndroidUtil::ClickWatchAdBtn(const std::string& adType, te::Component& owner,
                                         std::function<void()> act) {
    ClickWatchAdBtn(adType, RewardCallback(owner, std::move(act)));
}

void SendMsgAndroidUtil::LoadScene(const std::string& scenceName) {
    // Only tells the host about the scene; nothing is loaded here.
    Send("Load" + scenceName);
}

void SendMsgAndroidUtil::register_type(te::Registry& registry) {
    // Operations with two arguments or a callback (ClickOpenUIBtn, ClickWatchAdBtn) are for
    // code only; the registry carries zero or one.
    registry.component<SendMsgAndroidUtil>("SendMsgAndroidUtil")
        .op("ClickOpenSettingBtn", &SendMsgAndroidUtil::ClickOpenSettingBtn)
        .op("ClickStartGameBtn", &SendMsgAndroidUtil::ClickStartGameBtn)
        .op("ClickPauseBtn", &SendMsgAndroidUtil::ClickPauseBtn)
        .op("ClickContinueGameBtn", &SendMsgAndroidUtil::ClickContinueGameBtn)
        .op("ClickQuitCurrentGameBtn", &SendMsgAndroidUtil::ClickQuitCurrentGameBtn)
        .op("GameOver", &SendMsgAndroidUtil::GameOver)
        .op("ClickRestartGameBtn", &SendMsgAndroidUtil::ClickRestartGameBtn)
        .op("ClickExitGameBtn", &SendMsgAndroidUtil::ClickExitGameBtn)
        .op("ClickReturnBtn", &SendMsgAndroidUtil::ClickReturnBtn)
        .op("ClickHomeBtn", &SendMsgAndroidUtil::ClickHomeBtn)
        .op("ClickBgMusicBtn", &SendMsgAndroidUtil::ClickBgMusicBtn)
        .op("ClickAudioBtn", &SendMsgAndroidUtil::ClickAudioBtn)
        .op("ClickVibrateBtn", &SendMsgAndroidUtil::ClickVibrateBtn)
        .op("ClickRankBtn", &SendMsgAndroidUtil::ClickRankBtn)
        .op("ClickOpenSkinBtn", &SendMsgAndroidUtil::ClickOpenSkinBtn)
        .op("ClickSelectBtn", &SendMsgAndroidUtil::ClickSelectBtn)
        .op("ClickConfirmBtn", &SendMsgAndroidUtil::ClickConfirmBtn)
        .op("ClickCancleBtn", &SendMsgAndroidUtil::ClickCancleBtn)
        .op("ClickBuyBtn", &SendMsgAndroidUtil::ClickBuyBtn)
        .op("ClickStoreBtn", &SendMsgAndroidUtil::ClickStoreBtn)
        .op("ClickSkillUpBtn", &SendMsgAndroidUtil::ClickSkillUpBtn)
        .op("ClickUseSkillBtn", &SendMsgAndroidUtil::ClickUseSkillBtn)
        .op("LoadScene", &SendMsgAndroidUtil::LoadScene);
}
