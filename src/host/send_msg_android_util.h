#pragma once
// The one channel from the game to the Android host: every screen change and button press
// becomes a short text handed to the host helper's "invoke". The texts are the host's wire
// vocabulary and are sent exactly as written here. A rewarded-video request also registers the
// callback that the host's answer runs (see ReciveAndroidMsgUtil).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/owned_callback.h"
#include "platform/core/ref.h"
#include "platform/java/java_bridge.h"

// What a rewarded-video request runs once the host reports the reward.
using RewardCallback = te::OwnedCallback<>;

class SendMsgAndroidUtil : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    static constexpr std::string_view JavaClassStr = "com.android.boot.faker.AndroidHelper";
    static constexpr std::string_view methodNameStr = "invoke";

    // The bridge found by the last lookup; reads empty once that component is destroyed.
    static inline te::Ref<SendMsgAndroidUtil> instance;
    // The host helper: empty until a creation succeeds, replaced by every later success, kept
    // when a later creation fails.
    static inline te::JavaObject javaObj;
    // The host link (host_link_serial) `javaObj` was made through: the helper belongs to the
    // bridge that made it, so a lookup through another engine's link starts afresh.
    static inline std::uint64_t javaObjLink = 0;

    // Reward key ("Reward" + type) -> what the host's answer runs. Absent until a request gets
    // past the helper check; entries are added, never replaced while their owner lives.
    std::optional<std::map<std::string, RewardCallback>> actDict;

    // The scene's bridge, or null when the loaded scene has none. Whenever the last one found
    // is gone, it also creates a fresh host helper. Use the result at once; never keep it.
    static SendMsgAndroidUtil* Instance(te::Engine& engine);
    void ClickOpenSettingBtn(bool isOpen);
    void ClickStartGameBtn();
    void ClickPauseBtn(bool isPause);
    void ClickContinueGameBtn();
    void ClickQuitCurrentGameBtn();
    void GameOver();
    void ClickRestartGameBtn();
    void ClickExitGameBtn();
    void ClickReturnBtn();
    void ClickHomeBtn();
    void ClickBgMusicBtn(bool isOpen);
    void ClickAudioBtn(bool isOpen);
    void ClickVibrateBtn(bool isOpen);
    void ClickRankBtn(bool isOpen);
    void ClickOpenSkinBtn(bool isOpen);
    void ClickSelectBtn(const std::string& btnName);
    void ClickConfirmBtn();
    void ClickCancleBtn();
    void ClickBuyBtn();
    void ClickStoreBtn();
    void ClickSkillUpBtn(const std::string& skillName);
    void ClickUseSkillBtn();
    void ClickOpenUIBtn(const std::string& uiName, bool isOpen);
    // Asks the host for a rewarded video; `act` runs when the host reports the reward, unless
    // its owner is gone by then.
    void ClickWatchAdBtn(const std::string& adType, RewardCallback act);
    void ClickWatchAdBtn(const std::string& adType, te::Component& owner,
                         std::function<void()> act);
    void LoadScene(const std::string& scenceName);

  private:
    void Send(const std::string& text);
};
