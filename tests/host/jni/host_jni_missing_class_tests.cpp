// The real JNI bridge on a class path without the host helper: the lookup logs its error, the
// game goes on, and nothing is sent or registered.
#include "../host_test_support.h"

namespace host_test {
namespace {

class HostWithoutHelperTest : public te::test::EngineTest {
  protected:
    HostWithoutHelperTest() : te::test::EngineTest(over_jni()) {}
    static te::EngineConfig over_jni() {
        te::JavaBridgeConfig java;
        java.class_path = TYCOON_HOST_NO_CLASSES;
        te::EngineConfig config;
        config.types = {register_game_types};
        config.host_link = make_host_link(te::make_java_bridge(java));
        return config;
    }
};

TEST_F(HostWithoutHelperTest, AMissingHelperClassIsLoggedAndTheGameGoesOn) {
    ASSERT_TRUE(host_bridge(engine()).has_java()) << host_bridge(engine()).describe();
    load(scene_json(true, false, false));
    log().clear();
    SendMsgAndroidUtil* bridge = SendMsgAndroidUtil::Instance(engine());
    ASSERT_NE(bridge, nullptr);
    EXPECT_TRUE(log().contains(te::LogLevel::error, "JavaObject异常"));
    EXPECT_TRUE(SendMsgAndroidUtil::javaObj.empty());

    log().clear();
    bridge->ClickStartGameBtn();
    bridge->ClickWatchAdBtn("ResurrectionCharacter", *bridge, [] { ADD_FAILURE(); });
    EXPECT_FALSE(bridge->actDict.has_value());
    EXPECT_TRUE(log().entries().empty());
}

}  // namespace
}  // namespace host_test
