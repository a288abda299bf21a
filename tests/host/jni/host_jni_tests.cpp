// The host bridge over the real JNI bridge and the test helper class: what the game sends
// arrives on the Java side unchanged, and the helper's answer to a reward request runs the
// registered revive on the main thread at the next frame.
#include <string>
#include <vector>

#include "../host_test_support.h"
#include "platform/java/jni_bridge.h"

namespace host_test {
namespace {

constexpr const char* kHelperInternal = "com/android/boot/faker/AndroidHelper";

std::string bytes(std::u8string_view text) {
    return {text.begin(), text.end()};
}

// Texts AndroidHelper.invoke received since the last look, read as Java holds them (UTF-16),
// so the bridge's conversions are not checked against themselves.
std::vector<std::u16string> take_received() {
    std::vector<std::u16string> out;
    JNIEnv* env = te::jni_env();
    if (!env) {
        ADD_FAILURE() << "no JNI environment";
        return out;
    }
    jclass type = env->FindClass(kHelperInternal);
    jmethodID take = env->GetStaticMethodID(type, "takeReceived", "()[Ljava/lang/String;");
    auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(type, take));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        ADD_FAILURE() << "takeReceived threw";
        return out;
    }
    for (jsize i = 0; i < env->GetArrayLength(array); ++i) {
        auto text = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        const jchar* chars = env->GetStringChars(text, nullptr);
        out.emplace_back(reinterpret_cast<const char16_t*>(chars),
                         static_cast<std::size_t>(env->GetStringLength(text)));
        env->ReleaseStringChars(text, chars);
        env->DeleteLocalRef(text);
    }
    env->DeleteLocalRef(array);
    env->DeleteLocalRef(type);
    return out;
}

class HostOverJniTest : public te::test::EngineTest {
  protected:
    HostOverJniTest() : te::test::EngineTest(over_jni()) { Reviver::revivals = 0; }
    static te::EngineConfig over_jni() {
        te::JavaBridgeConfig java;
        java.class_path = TYCOON_HOST_JAVA_CLASSES;
        java.jvm_options = {"-Xcheck:jni"};
        te::EngineConfig config;
        config.types = {register_game_types, register_reviver};
        config.host_link = make_host_link(te::make_java_bridge(java));
        return config;
    }
};

TEST_F(HostOverJniTest, MessagesArriveUnchangedAndTheRewardRunsNextFrame) {
    ASSERT_TRUE(host_bridge(engine()).has_java()) << host_bridge(engine()).describe();
    // The test helper answers reward requests to the object it names.
    load(scene_json(true, true, true, "AndroidReceiver"));
    SendMsgAndroidUtil* bridge = SendMsgAndroidUtil::Instance(engine());
    ASSERT_NE(bridge, nullptr);
    ASSERT_FALSE(SendMsgAndroidUtil::javaObj.empty()) << "no helper was created";
    take_received();

    bridge->ClickSelectBtn(bytes(u8"第3关🚀"));
    bridge->ClickOpenUIBtn("OpenFailPanel", true);
    find("GameController").get_component<Reviver>()->Revive();
    EXPECT_EQ(Reviver::revivals, 0) << "the answer is queued, not run inside invoke";

    EXPECT_EQ(take_received(), (std::vector<std::u16string>{u"Click第3关🚀", u"OpenOpenFailPanel",
                                                            u"RewardResurrectionCharacter"}));
    frames(1);
    EXPECT_EQ(Reviver::revivals, 1);
    EXPECT_TRUE(log().contains(te::LogLevel::info, "有参奖励发放!"));
    for (const auto& e : log().entries())
        EXPECT_NE(e.level, te::LogLevel::error) << e.text;
}

}  // namespace
}  // namespace host_test
