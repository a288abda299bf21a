// The JNI bridge against a real JVM and the test classes compiled next to this file. What
// reaches Java is read back in UTF-16 through plain JNI and compared with the compiler's own
// UTF-16 literals, so the bridge's conversions are not checked against themselves.

#include "platform/java/jni_bridge.h"

#include "platform/core/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using testing::HasSubstr;

// Drives the bridge against a live JVM in both directions and checks what arrives, what is
// returned as an error and what is logged. The fixture gives each of its tests a new bridge and
// helper object, while the JVM and the texts recorded on the Java side outlast a test, so SetUp
// empties that record first. Calls into Java go through call_void and are read back with
// take_received; calls from Java are provoked with call_helper and end in a DeliverCapture or the
// log. Failed JVM starts are tested in child processes, because a process gets one JVM at most.
constexpr const char* kHelper = "com.android.boot.faker.AndroidHelper";
// The same class in the slash form that JNI's FindClass takes; the dotted form is for
// create_object and the bridge's error texts.
constexpr const char* kHelperInternal = "com/android/boot/faker/AndroidHelper";

// A u8 literal consists of char8_t and does not convert to std::string, so its UTF-8 bytes are
// copied one by one.
std::string bytes(std::u8string_view text) {
    return {text.begin(), text.end()};
}

// The engine's log while a test runs, read one level at a time.
struct LogCapture {
    te::ScopedMemoryLog log;

    // Returns one level but clears the entries of every level. A test that wants two levels from
    // the same step cannot get them with two calls.
    std::vector<std::string> take(te::LogLevel level) {
        std::vector<std::string> out;
        for (const auto& entry : log->entries()) {
            if (entry.level == level) out.push_back(entry.text);
        }
        log->clear();
        return out;
    }
};

struct Delivered {
    std::string object_name;
    std::string method;
    std::string arg;
    std::thread::id thread;

    // The comparison includes the thread, so comparing a whole list of calls also checks where the
    // handler ran.
    bool operator==(const Delivered&) const = default;
};

struct DeliverCapture {
    // The handler may run on a Java thread while the test thread reads the list.
    std::mutex mutex;
    std::vector<Delivered> calls;

    // The function returned holds a pointer to this capture, so no delivery may arrive after the
    // capture is gone.
    te::JavaDeliverFn handler() {
        return [this](std::string object_name, std::string method, std::string arg) {
            std::lock_guard lock(mutex);
            calls.push_back({std::move(object_name), std::move(method), std::move(arg),
                             std::this_thread::get_id()});
        };
    }
    std::vector<Delivered> take() {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
};

// The class path and options take effect only for the bridge that starts the process's JVM; later
// bridges share that one.
te::JavaBridgeConfig test_config() {
    te::JavaBridgeConfig config;
    config.class_path = TE_TEST_JAVA_CLASSES;
    // Has the JVM check every JNI call and report misuse, such as a pending exception.
    config.jvm_options = {"-Xcheck:jni"};
    return config;
}

class JniBridgeTest : public testing::Test {
  protected:
    void SetUp() override {
        bridge_ = te::make_jni_bridge(test_config());
        ASSERT_TRUE(bridge_->has_java());
        // Creating an object is what starts the JVM if none runs yet, so env_ is fetched after
        // this step.
        auto created = bridge_->create_object(kHelper);
        ASSERT_TRUE(created) << created.error;
        helper_ = created.object;
        env_ = te::jni_env();
        ASSERT_NE(env_, nullptr);
        // The received texts are kept behind a static Java method and survive from test to test;
        // this drops what an earlier test left.
        take_received();
    }

    void TearDown() override {
        // gtest runs TearDown even when an assertion in SetUp failed, and env_ is still null then.
        if (env_) {
            EXPECT_FALSE(env_->ExceptionCheck()) << "a Java exception was left pending";
        }
    }

    // Texts AndroidHelper.invoke received since the last look, as Java holds them.
    std::vector<std::u16string> take_received() {
        jclass type = env_->FindClass(kHelperInternal);
        jmethodID take = env_->GetStaticMethodID(type, "takeReceived", "()[Ljava/lang/String;");
        auto array = static_cast<jobjectArray>(env_->CallStaticObjectMethod(type, take));
        std::vector<std::u16string> out;
        // Checked before the array is touched: after a throw there is no valid result, and most
        // JNI functions may not be called with an exception pending.
        if (env_->ExceptionCheck()) {
            ADD_FAILURE() << "takeReceived threw";
            env_->ExceptionClear();
            return out;
        }
        for (jsize i = 0; i < env_->GetArrayLength(array); ++i) {
            auto text = static_cast<jstring>(env_->GetObjectArrayElement(array, i));
            const jchar* chars = env_->GetStringChars(text, nullptr);
            // GetStringChars does not promise a terminating zero, so the length is passed along.
            // This also keeps an embedded NUL: "a\0b" comes back as three units.
            out.emplace_back(reinterpret_cast<const char16_t*>(chars),
                             static_cast<std::size_t>(env_->GetStringLength(text)));
            env_->ReleaseStringChars(text, chars);
            // A native thread that never returns into Java keeps its local references until it
            // detaches, so each one is dropped by hand.
            env_->DeleteLocalRef(text);
        }
        env_->DeleteLocalRef(array);
        env_->DeleteLocalRef(type);
        return out;
    }

    // Calls a static String×3 method of AndroidHelper; a null pointer passes Java's null.
    static void call_helper(JNIEnv* env, const char* name, const char16_t* object_name,
                            const char16_t* method, const char16_t* arg) {
        // A JNIEnv is valid only on its own thread. This helper therefore takes one as a parameter
        // instead of using env_, which lets a second thread call it too.
        jclass type = env->FindClass(kHelperInternal);
        jmethodID id = env->GetStaticMethodID(
            type, name, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
        auto make = [&](const char16_t* text) -> jstring {
            if (!text) return nullptr;
            // The length counts UTF-16 units up to the first NUL: u"接收器🚀" gives 5, three
            // characters plus a surrogate pair.
            return env->NewString(reinterpret_cast<const jchar*>(text),
                                  static_cast<jsize>(std::u16string_view(text).size()));
        };
        jstring a = make(object_name);
        jstring b = make(method);
        jstring c = make(arg);
        env->CallStaticVoidMethod(type, id, a, b, c);
        EXPECT_FALSE(env->ExceptionCheck()) << "deliver let an exception into Java";
        // Cleared even after the check has failed, so that one failure does not disturb the JNI
        // calls that follow.
        env->ExceptionClear();
        for (jobject ref : {static_cast<jobject>(a), static_cast<jobject>(b),
                            static_cast<jobject>(c), static_cast<jobject>(type)}) {
            if (ref) env->DeleteLocalRef(ref);
        }
    }

    int live_threads_named(const char16_t* name) {
        jclass type = env_->FindClass(kHelperInternal);
        jmethodID id = env_->GetStaticMethodID(type, "liveThreadsNamed", "(Ljava/lang/String;)I");
        jstring text = env_->NewString(reinterpret_cast<const jchar*>(name),
                                       static_cast<jsize>(std::u16string_view(name).size()));
        const jint count = env_->CallStaticIntMethod(type, id, text);
        if (env_->ExceptionCheck()) {
            // The test has failed by now, so the count returned after a throw carries no meaning.
            ADD_FAILURE() << "liveThreadsNamed threw";
            env_->ExceptionClear();
        }
        env_->DeleteLocalRef(text);
        env_->DeleteLocalRef(type);
        return count;
    }

    // Members are destroyed in reverse order: the handle goes before its bridge, and the log
    // capture outlives both.
    LogCapture log_;
    std::unique_ptr<te::JavaBridge> bridge_;
    te::JavaObject helper_;
    JNIEnv* env_ = nullptr;
};

// The cases cover where modified UTF-8, the encoding of JNI's NewStringUTF, differs from real
// UTF-8. For example 𠀀 is U+20000: four bytes in the sent text and the pair D840 DC00 in Java,
// where modified UTF-8 would use three bytes for each surrogate.
TEST_F(JniBridgeTest, TextsArriveOnTheJavaSideUnchanged) {
    struct Case {
        std::string sent;
        std::u16string received;
    };
    const Case cases[] = {
        {"StartGame", u"StartGame"},
        {"", u""},
        {bytes(u8"JavaObject异常"), u"JavaObject异常"},
        {bytes(u8"有参奖励发放!"), u"有参奖励发放!"},
        {bytes(u8"Open🚀加油😀"), u"Open🚀加油😀"},
        {bytes(u8"𠀀\U0010FFFF"), u"𠀀\U0010FFFF"},
        // Modified UTF-8 would turn the NUL into two bytes or cut the text at it.
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    std::vector<std::u16string> expected;
    for (const auto& c : cases) {
        const auto result = bridge_->call_void(helper_, "invoke", c.sent);
        EXPECT_TRUE(result) << result.error;
        expected.push_back(c.received);
    }
    // One comparison of the whole list also catches a lost, doubled or reordered text.
    EXPECT_EQ(take_received(), expected);
}

TEST_F(JniBridgeTest, CreationFailuresAreReportedAndLeaveNoExceptionPending) {
    struct Case {
        std::string class_name;
        std::vector<std::string> error_parts;
    };
    // The cases fail at different steps. An abstract class has a constructor to find and fails
    // only when instantiated, while an interface has none to find. Java throws
    // ExceptionInInitializerError only on the first use of a class and NoClassDefFoundError after
    // that, so no other test in this process may touch FailingStaticInit.
    const Case cases[] = {
        {"com.android.boot.faker.Missing",
         {"cannot load class com.android.boot.faker.Missing", "NoClassDefFoundError"}},
        {"te.test.ThrowingConstructor",
         {"creating te.test.ThrowingConstructor failed", "IllegalStateException",
          bytes(u8"构造失败")}},
        {"te.test.NeedsArgument", {"te.test.NeedsArgument has no constructor without arguments"}},
        {"te.test.AbstractHelper", {"InstantiationException"}},
        {"te.test.HelperInterface", {"no constructor without arguments"}},
        {"te.test.FailingStaticInit", {"cannot load class", "ExceptionInInitializerError"}},
        {"", {"no class name"}},
        {"com.bad\xFFname", {"class name is not valid UTF-8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.class_name);
        const auto result = bridge_->create_object(c.class_name);
        EXPECT_FALSE(result);
        EXPECT_TRUE(result.object.empty());
        for (const auto& part : c.error_parts)
            EXPECT_THAT(result.error, HasSubstr(part));
        EXPECT_FALSE(env_->ExceptionCheck());
        // The bridge stays usable after each failure.
        EXPECT_TRUE(bridge_->call_void(helper_, "invoke", "still here"));
    }
    // One "still here" per case, so none of the calls made after a failure was lost.
    EXPECT_EQ(take_received().size(), std::size(cases));
}

TEST_F(JniBridgeTest, CallFailuresAreReported) {
    auto wrong = bridge_->create_object("te.test.WrongSignatures");
    ASSERT_TRUE(wrong) << wrong.error;

    // Carries the helper's own class name, so the bridge has to recognise a foreign handle by its
    // holder's type and cannot go by the name.
    struct Foreign : te::JavaObject::Holder {
        Foreign() : Holder(kHelper) {}
    };
    const te::JavaObject foreign(std::make_shared<Foreign>());

    struct Case {
        const char* label;
        // The braces of the table bind the temporary te::JavaObject() to this reference and extend
        // its life to that of the table. Giving Case a constructor would leave the reference
        // dangling.
        const te::JavaObject& object;
        std::string method;
        std::string arg;
        std::string error_part;
    };
    // The first three methods exist by name, but the lookup wants an instance method that takes
    // one String and returns void, so they are reported as absent. In "ab\xE5\xBC" the byte E5
    // opens a three-byte sequence that ends after two.
    const Case cases[] = {
        {"parameter not a String", wrong.object, "takesInt", "x", "no method void takesInt"},
        {"not void", wrong.object, "returnsText", "x", "no method void returnsText"},
        {"static", wrong.object, "staticInvoke", "x", "no method void staticInvoke"},
        {"missing", helper_, "invokeLater", "x", "NoSuchMethodError"},
        {"no method name", helper_, "", "x", "no method name"},
        {"broken UTF-8", helper_, "invoke", "ab\xE5\xBC", "argument is not valid UTF-8"},
        {"empty handle", te::JavaObject(), "invoke", "x", "the handle is empty"},
        {"foreign handle", foreign, "invoke", "x", "does not come from a JNI bridge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = bridge_->call_void(c.object, c.method, c.arg);
        EXPECT_FALSE(result);
        EXPECT_THAT(result.error, HasSubstr(c.error_part));
        EXPECT_FALSE(env_->ExceptionCheck());
    }
    EXPECT_TRUE(take_received().empty()) << "nothing may reach invoke";
}

// The helper turns the text after "Throw:" into the exception's message, which brings non-ASCII
// text back through the error path as well.
TEST_F(JniBridgeTest, AnExceptionFromInvokeIsReportedAndCleared) {
    const auto result = bridge_->call_void(helper_, "invoke", bytes(u8"Throw:坏了"));
    EXPECT_FALSE(result);
    EXPECT_THAT(result.error, HasSubstr(kHelper + std::string(".invoke threw")));
    EXPECT_THAT(result.error, HasSubstr(bytes(u8"java.lang.IllegalStateException: 坏了")));
    EXPECT_FALSE(env_->ExceptionCheck());

    EXPECT_TRUE(bridge_->call_void(helper_, "invoke", "after"));
    // The throwing text is in the list too: it was recorded before the exception, so the call did
    // reach Java.
    EXPECT_EQ(take_received(), (std::vector<std::u16string>{u"Throw:坏了", u"after"}));
}

TEST_F(JniBridgeTest, AnExceptionLeftPendingByTheCallerIsClearedFirst) {
    jclass type = env_->FindClass("java/lang/RuntimeException");
    ASSERT_EQ(env_->ThrowNew(type, "left over"), 0);
    // DeleteLocalRef is one of the few JNI functions allowed while an exception is pending, so the
    // exception stays in place for the bridge to find.
    env_->DeleteLocalRef(type);
    EXPECT_TRUE(bridge_->call_void(helper_, "invoke", "x"));
    EXPECT_FALSE(env_->ExceptionCheck());
    // The stray exception does not fail the call; it shows up as exactly one warning.
    EXPECT_THAT(log_.take(te::LogLevel::warning),
                testing::ElementsAre(HasSubstr("java.lang.RuntimeException: left over")));
}

TEST_F(JniBridgeTest, DeliverReachesTheHandlerWithExactUtf8) {
    DeliverCapture capture;
    bridge_->set_deliver_handler(capture.handler());
    const auto main_thread = std::this_thread::get_id();

    // Like the host: a reward request answered at once, from inside invoke.
    EXPECT_TRUE(bridge_->call_void(helper_, "invoke", "RewardResurrectionCharacter"));
    // The call is already there when call_void returns, and on the same thread: the handler ran
    // nested inside invoke, with no queue between.
    EXPECT_EQ(capture.take(),
              (std::vector<Delivered>{{"AndroidReceiver", "GetAndroidMsg",
                                       "RewardResurrectionCharacter", main_thread}}));

    // From a Java thread the game never saw, with texts that modified UTF-8 would garble.
    call_helper(env_, "answerFromNewThread", u"接收器🚀", u"CustomReward", u"自定义m100😀");
    // Read without waiting, so the test relies on answerFromNewThread returning only after its
    // thread has delivered.
    const auto calls = capture.take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].object_name, bytes(u8"接收器🚀"));
    EXPECT_EQ(calls[0].method, "CustomReward");
    EXPECT_EQ(calls[0].arg, bytes(u8"自定义m100😀"));
    EXPECT_NE(calls[0].thread, main_thread);

    EXPECT_TRUE(log_.take(te::LogLevel::error).empty());
}

TEST_F(JniBridgeTest, BadDeliveriesAreLoggedAndDropped) {
    DeliverCapture capture;
    bridge_->set_deliver_handler(capture.handler());
    // The first half of a pair, as in 🚀, which is D83D DE80. The table below keeps a pointer into
    // this string, so it must outlive the table.
    const std::u16string lone_surrogate(1, char16_t(0xD83D));

    struct Case {
        const char* label;
        const char16_t* object_name;
        const char16_t* method;
        const char16_t* arg;
        std::string error_part;
    };
    const Case cases[] = {
        {"null object name", nullptr, u"GetAndroidMsg", u"x", "object name is null"},
        {"null method", u"Receiver", nullptr, u"x", "method is null"},
        {"null argument", u"Receiver", u"GetAndroidMsg", nullptr, "argument is null"},
        {"unpaired surrogate", u"Receiver", u"GetAndroidMsg", lone_surrogate.c_str(),
         "argument is not valid UTF-16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        call_helper(env_, "answer", c.object_name, c.method, c.arg);
        // Taking the log empties it, so each case sees only its own line, and exactly one is
        // expected.
        EXPECT_THAT(log_.take(te::LogLevel::error), testing::ElementsAre(HasSubstr(c.error_part)));
    }
    // Read before the handler is replaced below, so it covers all the bad deliveries above.
    EXPECT_TRUE(capture.take().empty());

    // A handler that throws does not let the exception into the JVM.
    bridge_->set_deliver_handler([](const std::string&, const std::string&, const std::string&) {
        // A C++ exception must not unwind through the JVM's frames, so the bridge has to catch it
        // at the native method and log it.
        throw std::runtime_error("queue full");
    });
    call_helper(env_, "answer", u"Receiver", u"GetAndroidMsg", u"x");
    EXPECT_THAT(log_.take(te::LogLevel::error),
                testing::ElementsAre(HasSubstr("handler threw: queue full")));

    // Without a handler the call is dropped with a warning.
    bridge_->set_deliver_handler(nullptr);
    call_helper(env_, "answer", u"Receiver", u"GetAndroidMsg", u"x");
    EXPECT_THAT(log_.take(te::LogLevel::warning),
                testing::ElementsAre(HasSubstr("GetAndroidMsg to Receiver dropped: no handler")));
}

// Delivery "a" goes to the second handler, which was set last. "b" reaches nobody, since the end
// of a bridge does not bring back the handler it displaced. "c" reaches the first handler again
// after it is set anew.
TEST_F(JniBridgeTest, TheHookBelongsToTheBridgeThatSetItLast) {
    DeliverCapture first;
    DeliverCapture second;
    bridge_->set_deliver_handler(first.handler());
    {
        auto other = te::make_jni_bridge(test_config());
        other->set_deliver_handler(second.handler());
        // Clearing from a bridge that does not hold the hook changes nothing.
        bridge_->set_deliver_handler(nullptr);
        // Still goes to the second handler, although bridge_ has just tried to clear the hook.
        call_helper(env_, "answer", u"Receiver", u"GetAndroidMsg", u"a");
    }
    // The holder is gone; nothing may reach its handler any more.
    call_helper(env_, "answer", u"Receiver", u"GetAndroidMsg", u"b");
    bridge_->set_deliver_handler(first.handler());
    call_helper(env_, "answer", u"Receiver", u"GetAndroidMsg", u"c");

    const auto main_thread = std::this_thread::get_id();
    EXPECT_EQ(second.take(),
              (std::vector<Delivered>{{"Receiver", "GetAndroidMsg", "a", main_thread}}));
    EXPECT_EQ(first.take(),
              (std::vector<Delivered>{{"Receiver", "GetAndroidMsg", "c", main_thread}}));
}

// Clearing must not return while a handler runs, because the caller may then destroy what the
// handler uses. One thread is held inside the handler while another clears it, and the order of
// events shows who finished first.
TEST_F(JniBridgeTest, ClearingTheHandlerWaitsForARunningCall) {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    std::vector<std::string> events;

    bridge_->set_deliver_handler([&](const std::string&, const std::string&, const std::string&) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        // The wait gives up the mutex, so the other threads can record events and set release
        // while the handler is still running.
        changed.wait(lock, [&] { return release; });
        events.push_back("handler returned");
    });
    std::thread java_side([&] {
        JNIEnv* env = te::jni_env();
        // Inside a lambda a failed ASSERT leaves only the lambda, not the test.
        ASSERT_NE(env, nullptr);
        call_helper(env, "answer", u"Receiver", u"GetAndroidMsg", u"x");
    });
    {
        std::unique_lock lock(mutex);
        // The clearer starts only once the handler is known to be running; otherwise it could
        // clear the hook before the call came in.
        changed.wait(lock, [&] { return entered; });
    }
    std::thread clearer([&] {
        bridge_->set_deliver_handler(nullptr);
        std::lock_guard lock(mutex);
        // If clearing returned early, this would be recorded first, because the handler adds its
        // own event only after release is set.
        events.push_back("cleared");
    });
    // Gives the clearer time to reach its wait; the order below holds however long this is.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    java_side.join();
    clearer.join();
    EXPECT_EQ(events, (std::vector<std::string>{"handler returned", "cleared"}));
}

TEST_F(JniBridgeTest, WorksFromThreadsTheJvmHasNotSeen) {
    // Written by the worker and read after join, so it needs no lock.
    std::vector<std::string> errors;
    auto handed_over = bridge_->create_object(kHelper).object;
    // Moving the handle into the lambda leaves no copy on the main thread, so the reset inside
    // really drops the last one. The lambda is mutable because the reset changes its capture.
    std::thread worker([&, last_copy = std::move(handed_over)]() mutable {
        // The last copy of a main-thread handle goes on this thread.
        last_copy.reset();
        // Create, call, and drop the last copy, all on this thread.
        auto created = bridge_->create_object(kHelper);
        if (!created) errors.push_back(created.error);
        // One object was made on this thread and one on the main thread; both must be callable
        // here. Each call sends the text once, hence the two entries expected below.
        for (const auto* object : {&created.object, &helper_}) {
            const auto result = bridge_->call_void(*object, "invoke", bytes(u8"有参奖励发放!"));
            if (!result) errors.push_back(result.error);
        }
    });
    worker.join();
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    EXPECT_EQ(take_received(), (std::vector<std::u16string>{u"有参奖励发放!", u"有参奖励发放!"}));
    // The bridge let go of the thread when it ended.
    EXPECT_EQ(live_threads_named(u"tycoon-native"), 0);
}

// A failed start must be checked in a process without a JVM; each of these runs its body in a
// fresh run of this binary (the threadsafe death-test style), never in a fork of a JVM process.
class JniBridgeStartDeathTest : public testing::Test {
  protected:
    // The child process runs only the chosen test, and this fixture creates no bridge, so the body
    // finds no JVM. gtest restores its flags after each test, so the style does not carry over.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Failing to load the library is not final: a later bridge in the same process may start the JVM
// with another path. The child exits with 0 only if the first attempt failed and the second
// worked, and prints the error to stderr, where EXPECT_EXIT looks for the text.
TEST_F(JniBridgeStartDeathTest, AMissingLibjvmIsReportedAndAnotherPathCanStillStart) {
    EXPECT_EXIT(
        {
            auto config = test_config();
            config.jvm_library = "/nonexistent/libjvm.so";
            const auto failed = te::make_jni_bridge(config)->create_object(kHelper);
            std::fprintf(stderr, "%s\n", failed.error.c_str());
            const auto started = te::make_jni_bridge(test_config())->create_object(kHelper);
            std::exit(!failed && started ? 0 : 1);
        },
        testing::ExitedWithCode(0), "cannot load libjvm: /nonexistent/libjvm.so");
}

// Unlike a library that did not load, a failed JNI_CreateJavaVM is remembered. The second bridge
// has a good configuration and still gets the same error text, and jni_vm_running stays false.
TEST_F(JniBridgeStartDeathTest, AJvmThatDidNotStartIsReportedEveryTime) {
    EXPECT_EXIT(
        {
            auto config = test_config();
            config.jvm_options.push_back("-Xno-such-option");
            const auto first = te::make_jni_bridge(config)->create_object(kHelper);
            // A second start is never tried: HotSpot would refuse it or worse.
            const auto second = te::make_jni_bridge(test_config())->create_object(kHelper);
            std::fprintf(stderr, "%s\n%s\n", first.error.c_str(), second.error.c_str());
            const bool same = first.error == second.error;
            std::exit(!first && !second && same && !te::jni_vm_running() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "JNI_CreateJavaVM returned");
}

// Outside the fixture, so that when run on its own this test starts the JVM on a worker.
TEST(JniBridgeStart, TheJvmMayStartOnAnyThread) {
    // Set up before the bridge so that the message about the JVM start is caught.
    LogCapture log;
    // False when an earlier test in this process has started the JVM; the checks on the starting
    // thread and its log line are then skipped.
    const bool started_here = !te::jni_vm_running();
    auto bridge = te::make_jni_bridge(test_config());
    te::JavaObject helper;
    std::string error;
    std::thread starter([&] {
        auto created = bridge->create_object(kHelper);
        helper = created.object;
        error = created.error;
    });
    // Makes helper and error readable here without a lock, and lets the starting thread end before
    // live threads are counted.
    starter.join();
    ASSERT_FALSE(helper.empty()) << error;
    EXPECT_TRUE(bridge->call_void(helper, "invoke", "from main"));

    JNIEnv* env = te::jni_env();
    ASSERT_NE(env, nullptr);
    jclass type = env->FindClass(kHelperInternal);
    jmethodID id = env->GetStaticMethodID(type, "liveThreadsNamed", "(Ljava/lang/String;)I");
    jstring name = env->NewString(reinterpret_cast<const jchar*>(u"main"), 4);
    const jint live = env->CallStaticIntMethod(type, id, name);
    ASSERT_FALSE(env->ExceptionCheck());
    // The thread that started the JVM was its "main" thread; it let go when it ended.
    if (started_here) {
        EXPECT_EQ(live, 0);
        EXPECT_EQ(log.take(te::LogLevel::info),
                  std::vector<std::string>{
                      "Java VM started (class path: " + std::string(TE_TEST_JAVA_CLASSES) + ")"});
    }
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(type);
}

TEST_F(JniBridgeTest, TheLastCopyOfAHandleReleasesTheObject) {
    auto created = bridge_->create_object(kHelper);
    ASSERT_TRUE(created);
    // A weak reference follows the object without keeping it alive, so only the handles decide
    // whether it can be collected.
    jobject weak = env_->NewWeakGlobalRef(te::jni_object(created.object));
    ASSERT_NE(weak, nullptr);

    jclass system = env_->FindClass("java/lang/System");
    jmethodID gc = env_->GetStaticMethodID(system, "gc", "()V");
    // A weak reference is cleared once a full collection finds the object unreachable.
    auto collected = [&] {
        // System.gc is a request and one call may not be enough, so it is repeated; the loop stops
        // at the first round that finds the object gone.
        for (int i = 0; i < 20; ++i) {
            env_->CallStaticVoidMethod(system, gc);
            if (env_->ExceptionCheck()) return false;
            // Comparing with null is how JNI tells that a weak reference has been cleared.
            if (env_->IsSameObject(weak, nullptr)) return true;
        }
        return false;
    };

    te::JavaObject copy = created.object;
    created.object.reset();
    // A kept object goes through all 20 rounds before this returns false.
    EXPECT_FALSE(collected()) << "a live copy must keep the object";
    EXPECT_TRUE(bridge_->call_void(copy, "invoke", "copy"));
    copy.reset();
    EXPECT_TRUE(collected()) << "the global reference was not released";

    // The weak reference has to be deleted itself, even after its object is gone.
    env_->DeleteWeakGlobalRef(weak);
    env_->DeleteLocalRef(system);
    EXPECT_EQ(take_received(), (std::vector<std::u16string>{u"copy"}));
}

// The JVM belongs to the process and not to a bridge, so handles are interchangeable and a later
// configuration cannot change it.
TEST_F(JniBridgeTest, AllBridgesShareTheOneJvm) {
    JavaVM* vm = te::jni_vm(test_config());
    ASSERT_NE(vm, nullptr);
    EXPECT_TRUE(te::jni_vm_running());
    // Refused even though it is the VM already in use.
    EXPECT_FALSE(te::jni_adopt_vm(vm)) << "a second VM must not be taken on";

    // The class path of a later bridge cannot apply any more: it says so and still works.
    auto config = test_config();
    config.class_path = "/elsewhere";
    auto second = te::make_jni_bridge(config);
    auto created = second->create_object(kHelper);
    // The helper class is still found, because the class path of the running JVM applies and not
    // "/elsewhere".
    EXPECT_TRUE(created) << created.error;
    EXPECT_THAT(log_.take(te::LogLevel::warning),
                testing::ElementsAre(HasSubstr("ignoring /elsewhere")));

    // Handles from either bridge work with the other.
    EXPECT_TRUE(bridge_->call_void(created.object, "invoke", "one"));
    EXPECT_TRUE(second->call_void(helper_, "invoke", "two"));
    EXPECT_EQ(take_received(), (std::vector<std::u16string>{u"one", u"two"}));
}

}  // namespace
