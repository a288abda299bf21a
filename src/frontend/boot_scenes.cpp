#include "frontend/boot_scenes.h"

#include "frontend/front_end_screen.h"
#include "host/send_msg_android_util.h"
#include "platform/core/engine.h"

void Splash::on_start() {
    start_routine(loadScene());
}

te::Routine Splash::loadScene() {
    co_await te::wait(12.0);
    engine().load_scene("Sample");
}

void StartNextScene::on_start() {
    start_routine(PlayScene());
}

te::Routine StartNextScene::PlayScene() {
    co_await te::wait(mPlaySceneInSeconds);
    engine().load_scene(mNextScene);
}

void ConsentScript::on_start() {
    start_routine(PlayScene());
    if (SendMsgAndroidUtil* host = frontend::Host()) host->LoadScene("MainScene");
}

te::Routine ConsentScript::PlayScene() {
    co_await te::wait(mPlaySceneInSeconds);
    engine().load_scene(nextSceneIndex);
}

void LoadSceneAds::on_start() {
    if (SendMsgAndroidUtil* host = frontend::Host()) host->LoadScene(sceneName);
}
