#include "host/host_types.h"

#include "host/recive_android_msg_util.h"
#include "host/send_msg_android_util.h"
#include "platform/core/registry.h"

void register_host_types(te::Registry& registry) {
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
    registry.component<ReciveAndroidMsgUtil>("ReciveAndroidMsgUtil")
        .op("GetAndroidMsg", &ReciveAndroidMsgUtil::GetAndroidMsg)
        .op("CustomReward", &ReciveAndroidMsgUtil::CustomReward);
}
