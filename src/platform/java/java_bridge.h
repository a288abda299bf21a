#pragma once

// The engine's Java bridge: make an object of a named Java class with its no-argument
// constructor, and call a void method that takes one java.lang.String on it. Nothing here
// throws; every failure comes back as a text the caller can log. What has no caller to return
// to (a call from Java that cannot be passed on, the JVM start) goes to the engine's log.
//
// Two implementations exist: JNI (an in-process JVM, when the build found a JDK) and "no Java"
// (every creation fails with the reason, so the game logs its own error and goes on).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/host_link.h"

// Set by the te_java target for everything that links it.
#ifndef TE_JAVA_HAS_JNI
#error "TE_JAVA_HAS_JNI is not defined: link the te_java target"
#endif

namespace te {

// True when this build contains the JNI bridge.
inline constexpr bool kJavaBridgeHasJni = TE_JAVA_HAS_JNI != 0;

// The environment variable read when the bridge's config names no class path.
inline constexpr std::string_view kJavaClassPathVariable = "TYCOON_JAVA_CLASSPATH";

// A handle to a Java object. Copies share one reference that keeps the object alive; the last
// copy to go releases it, on whatever thread that happens.
class JavaObject {
  public:
    // What a bridge keeps per object; each implementation derives its own.
    class Holder {
      public:
        explicit Holder(std::string class_name) : class_name_(std::move(class_name)) {}
        virtual ~Holder() = default;
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

        const std::string& class_name() const noexcept { return class_name_; }

      private:
        std::string class_name_;
    };

    JavaObject() = default;
    explicit JavaObject(std::shared_ptr<const Holder> holder) : holder_(std::move(holder)) {}

    bool empty() const noexcept { return holder_ == nullptr; }
    explicit operator bool() const noexcept { return holder_ != nullptr; }

    // The class the object was made from, as it was asked for; empty for an empty handle.
    const std::string& class_name() const noexcept;

    // For implementations: the holder, or null.
    const Holder* holder() const noexcept { return holder_.get(); }

    // Release this copy's share (the object goes when no copy holds it).
    void reset() noexcept { holder_.reset(); }

  private:
    std::shared_ptr<const Holder> holder_;
};

struct JavaCallResult {
    bool ok = false;
    std::string error;  // why it failed; empty on success

    explicit operator bool() const noexcept { return ok; }
};

struct JavaCreateResult {
    JavaObject object;  // empty on failure
    std::string error;  // why it failed; empty on success

    explicit operator bool() const noexcept { return !object.empty(); }
};

// A call the Java side makes into the game: run `method` on the scene object named
// `object_name` with the one text argument. May come on any thread.
using JavaDeliverFn =
    std::function<void(std::string object_name, std::string method, std::string arg)>;

struct JavaBridgeConfig {
    // Class path for the JVM the bridge starts; empty means the TYCOON_JAVA_CLASSPATH variable.
    std::string class_path;
    // Extra JVM options, e.g. "-Xcheck:jni". A JVM can start only once per process, so only the
    // first bridge that starts it has its class path and options applied.
    std::vector<std::string> jvm_options;
    // libjvm to load; empty means the one found at build time (then $JAVA_HOME's).
    std::string jvm_library;
    // False keeps the game off Java even when the build and the class path allow it.
    bool use_jni = true;
};

// The engine owns the bridge the game uses (EngineConfig::host_link).
class JavaBridge : public HostLink {
  public:
    ~JavaBridge() override = default;

    // True when this bridge can reach a JVM at all (the JNI one); the no-Java one says false.
    virtual bool has_java() const noexcept = 0;

    // One line for the log: which bridge this is and why.
    virtual std::string describe() const = 0;

    // `class_name` in Java's dotted form, e.g. "com.example.Helper".
    virtual JavaCreateResult create_object(std::string_view class_name) noexcept = 0;

    // Calls `void method(String)` on `object` with `arg` (UTF-8; arrives as the same text).
    virtual JavaCallResult call_void(const JavaObject& object, std::string_view method,
                                     std::string_view arg) noexcept = 0;

    // The hook that Java calls reach (see JavaDeliverFn). There is one per process, since the
    // calls come from the process's JVM: the bridge that set it last holds it, and clearing it
    // (nullptr) or destroying that bridge lets go. Replacing or clearing waits until calls
    // already running in the old handler have returned, so it is never entered afterwards.
    virtual void set_deliver_handler(JavaDeliverFn handler) = 0;
};

// The class path a JNI bridge with this config would use: the config's, else the environment
// variable's, else empty.
std::string java_class_path(const JavaBridgeConfig& config);

// A bridge that never reaches Java; `reason` says why and ends up in every error.
std::unique_ptr<JavaBridge> make_no_java_bridge(std::string reason);

// The JNI bridge when this build has it, the config allows it and a JVM can be found (a class
// path is set, or a JVM already runs in the process); the no-Java bridge otherwise.
std::unique_ptr<JavaBridge> make_java_bridge(const JavaBridgeConfig& config);

}  // namespace te
