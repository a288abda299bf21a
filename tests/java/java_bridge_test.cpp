/*
 * Checks the bridge used when Java is absent, the shared ownership behind JavaObject, and the
 * factory that picks a bridge. The factory's choice depends on use_jni, on a class path taken from
 * the config or else from TYCOON_JAVA_CLASSPATH, and on whether JNI was compiled in. No JVM is
 * started, so the tests run in builds with and without JNI. The environment is shared by the whole
 * process, so changes to it go through a scope guard that restores the old value.
 */
#include "platform/java/java_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using testing::HasSubstr;

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may become
        // invalid once the variable changes.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // An engaged old_ may hold an empty string, so a variable that was set but empty comes
        // back that way, and one that was absent is unset again.
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    // A copy would restore the variable a second time, possibly after another scope had changed
    // it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

constexpr const char* kHelper = "com.android.boot.faker.AndroidHelper";

// Failures come back as values with an error text instead of exceptions. The text names the class
// or method asked for, and for a creation also the reason given to the factory. The empty object
// of the failed creation is then used for a call, which must fail in the same way.
TEST(NoJavaBridge, EveryCreationAndCallFailsWithTheReason) {
    auto bridge = te::make_no_java_bridge("running outside the host");
    EXPECT_FALSE(bridge->has_java());
    EXPECT_THAT(bridge->describe(), HasSubstr("running outside the host"));

    const auto created = bridge->create_object(kHelper);
    EXPECT_FALSE(created);
    EXPECT_TRUE(created.object.empty());
    EXPECT_THAT(created.error, HasSubstr(kHelper));
    EXPECT_THAT(created.error, HasSubstr("running outside the host"));

    const auto called = bridge->call_void(created.object, "invoke", "StartGame");
    EXPECT_FALSE(called);
    EXPECT_THAT(called.error, HasSubstr("invoke"));

    // A handler has nothing to be called from, but setting and clearing it is harmless.
    bridge->set_deliver_handler([](const std::string&, const std::string&, const std::string&) {});
    bridge->set_deliver_handler(nullptr);
}

TEST(NoJavaBridge, AnEmptyReasonStillExplains) {
    const auto created = te::make_no_java_bridge("")->create_object(kHelper);
    EXPECT_THAT(created.error, HasSubstr("Java is not available"));
}

TEST(JavaObject, EmptyHandleAndSharedHolder) {
    const te::JavaObject none;
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none);
    EXPECT_EQ(none.class_name(), "");
    EXPECT_EQ(none.holder(), nullptr);

    // The holder lives as long as any copy does.
    struct Probe : te::JavaObject::Holder {
        explicit Probe(bool& gone) : Holder("x.Y"), gone_(gone) {}
        ~Probe() override { gone_ = true; }
        bool& gone_;
    };
    // The probe's destructor writes to this flag, so it is declared before the handles and
    // outlives them.
    bool gone = false;
    te::JavaObject first(std::make_shared<Probe>(gone));
    te::JavaObject second = first;
    EXPECT_EQ(second.class_name(), "x.Y");
    // Two handles share the probe. Resetting the first leaves one owner; assigning an empty object
    // to the second releases the last and destroys the probe.
    first.reset();
    EXPECT_FALSE(gone);
    EXPECT_EQ(second.class_name(), "x.Y");
    second = te::JavaObject();
    EXPECT_TRUE(gone);
}

TEST(JavaBridgeFactory, ClassPathComesFromConfigThenEnvironment) {
    te::JavaBridgeConfig config;
    {
        // A null value unsets the variable, so one set in the developer's shell cannot change the
        // result.
        ScopedEnv env("TYCOON_JAVA_CLASSPATH", nullptr);
        EXPECT_EQ(te::java_class_path(config), "");
    }
    {
        ScopedEnv env("TYCOON_JAVA_CLASSPATH", "/from/env");
        EXPECT_EQ(te::java_class_path(config), "/from/env");
        config.class_path = "/from/config";
        EXPECT_EQ(te::java_class_path(config), "/from/config");
    }
}

TEST(JavaBridgeFactory, FallsBackToNoJavaWithTheReason) {
    ScopedEnv env("TYCOON_JAVA_CLASSPATH", nullptr);
    te::JavaBridgeConfig config;

    auto unconfigured = te::make_java_bridge(config);
    EXPECT_FALSE(unconfigured->has_java());
    // The reason depends on the build: with JNI the missing class path is to blame, without it the
    // lack of JNI is reported.
    if constexpr (te::kJavaBridgeHasJni) {
        EXPECT_THAT(unconfigured->create_object(kHelper).error, HasSubstr("TYCOON_JAVA_CLASSPATH"));
    } else {
        EXPECT_THAT(unconfigured->create_object(kHelper).error, HasSubstr("no JNI"));
    }

    // With a class path given, use_jni is the remaining reason to refuse. The message is the same
    // in both builds, so the switch takes precedence over missing JNI.
    config.class_path = "/some/classes";
    config.use_jni = false;
    auto turned_off = te::make_java_bridge(config);
    EXPECT_FALSE(turned_off->has_java());
    EXPECT_THAT(turned_off->create_object(kHelper).error, HasSubstr("turned off"));
}

TEST(JavaBridgeFactory, PicksJniWhenBuiltWithItAndConfigured) {
    te::JavaBridgeConfig config;
    config.class_path = "/some/classes";
    // Only chooses; no JVM starts until the first creation.
    EXPECT_EQ(te::make_java_bridge(config)->has_java(), te::kJavaBridgeHasJni);

    // The default config has no class path, so this choice rests on the environment variable
    // alone.
    ScopedEnv env("TYCOON_JAVA_CLASSPATH", "/env/classes");
    EXPECT_EQ(te::make_java_bridge(te::JavaBridgeConfig{})->has_java(), te::kJavaBridgeHasJni);
}

}  // namespace
