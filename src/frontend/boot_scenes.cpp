/*
 * Moves the game on from its opening scenes. Three of the components start a routine that waits a
 * number of seconds and then loads the next scene, and two report a scene name to the Android host
 * object if there is one. The waiting happens inside the routines, so on_start returns without
 * blocking the frame.
 */
#include "frontend/boot_scenes.h"

#include "frontend/front_end_screen.h"
#include "host/send_msg_android_util.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"

void Splash::on_start() {
    start_routine(loadScene());
}

te::Routine Splash::loadScene() {
    // This delay and the scene name are fixed in code, while StartNextScene takes both from scene
    // fields.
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
    // The host is told at the start, not when the wait ends. The routine is already started by
    // then and goes on with or without a host.
    if (SendMsgAndroidUtil* host = frontend::Host(engine())) host->LoadScene("MainScene");
}

te::Routine ConsentScript::PlayScene() {
    co_await te::wait(mPlaySceneInSeconds);
    // The next scene is chosen by the nextSceneIndex field and is independent of the name given to
    // the host.
    engine().load_scene(nextSceneIndex);
}

void LoadSceneAds::on_start() {
    // Only notifies the host; no scene is loaded through the engine here, and without a host
    // nothing happens.
    if (SendMsgAndroidUtil* host = frontend::Host(engine())) host->LoadScene(sceneName);
}

void Splash::register_type(te::Registry& registry) {
    registry.component<Splash>("Splash").op("gotoscene1", &Splash::gotoscene1);
}

void StartNextScene::register_type(te::Registry& registry) {
    registry.component<StartNextScene>("StartNextScene")
        .field("mNextScene", &StartNextScene::mNextScene)
        .field("mPlaySceneInSeconds", &StartNextScene::mPlaySceneInSeconds);
}

void ConsentScript::register_type(te::Registry& registry) {
    // The consent wait is fixed, so it is no scene field.
    registry.component<ConsentScript>("ConsentScript")
        .field("nextSceneIndex", &ConsentScript::nextSceneIndex)
        .field("PrivacyPolicyLink", &ConsentScript::PrivacyPolicyLink)
        .field("TermConditionsLink", &ConsentScript::TermConditionsLink)
        .op("openPrivacyPolicy", &ConsentScript::openPrivacyPolicy)
        .op("openTermPolicy", &ConsentScript::openTermPolicy)
        .op("Yes", &ConsentScript::Yes)
        .op("No", &ConsentScript::No);
}

void LoadSceneAds::register_type(te::Registry& registry) {
    registry.component<LoadSceneAds>("LoadSceneAds").field("sceneName", &LoadSceneAds::sceneName);
}
