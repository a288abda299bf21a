#include "platform/java/java_bridge.h"

#include <cstdlib>

#if TE_JAVA_HAS_JNI
#include "platform/java/jni_bridge.h"
#endif

namespace te {

const std::string& JavaObject::class_name() const noexcept {
    // The result is a reference, so an empty handle needs a string that outlives the call.
    static const std::string none;
    return holder_ ? holder_->class_name() : none;
}

std::string java_class_path(const JavaBridgeConfig& config) {
    if (!config.class_path.empty()) return config.class_path;
    // getenv needs a terminated string, which a string_view does not promise.
    const std::string variable(kJavaClassPathVariable);
    if (const char* value = std::getenv(variable.c_str())) return value;
    return {};
}

namespace {

class NoJavaBridge final : public JavaBridge {
  public:
    explicit NoJavaBridge(std::string reason) : reason_(std::move(reason)) {}

    bool has_java() const noexcept override { return false; }

    std::string describe() const override { return "no Java (" + reason_ + ")"; }

    JavaCreateResult create_object(std::string_view class_name) noexcept override {
        try {
            return {{}, "cannot create " + std::string(class_name) + ": " + reason_};
        } catch (...) {
            // Building the text can run out of memory, and an exception leaving a noexcept method
            // would end the program. The default result still reads as a failure, just without a
            // reason.
            return {};
        }
    }

    JavaCallResult call_void(const JavaObject&, std::string_view method,
                             std::string_view) noexcept override {
        try {
            return {false, "cannot call " + std::string(method) + ": " + reason_};
        } catch (...) {
            return {};
        }
    }

    // Nothing on the Java side can call it, so there is nothing to keep.
    void set_deliver_handler(JavaDeliverFn) override {}

  private:
    std::string reason_;
};

}  // namespace

std::unique_ptr<JavaBridge> make_no_java_bridge(std::string reason) {
    if (reason.empty()) reason = "Java is not available";
    return std::make_unique<NoJavaBridge>(std::move(reason));
}

std::unique_ptr<JavaBridge> make_java_bridge(const JavaBridgeConfig& config) {
    if (!config.use_jni) return make_no_java_bridge("Java is turned off");
#if TE_JAVA_HAS_JNI
    // A class path matters only for starting a JVM; one already running in the process can be used
    // without it.
    if (java_class_path(config).empty() && !jni_vm_running()) {
        return make_no_java_bridge("no Java class path is set (" +
                                   std::string(kJavaClassPathVariable) + ")");
    }
    return make_jni_bridge(config);
#else
    return make_no_java_bridge("this build has no JNI");
#endif
}

}  // namespace te
