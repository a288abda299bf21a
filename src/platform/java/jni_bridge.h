#pragma once

// The JNI side of the Java bridge, for code that speaks JNI itself: an Android entry point
// that hands over the VM it was loaded into, and tests that look at the Java side directly.
// Only exists in builds that found a JDK (TE_JAVA_HAS_JNI).

#include <jni.h>

#include <memory>
#include <string>

#include "platform/java/java_bridge.h"

namespace te {

// A JNI bridge. Its JVM starts lazily, at the first call that needs it, and only once per
// process; every JNI bridge shares it.
std::unique_ptr<JavaBridge> make_jni_bridge(JavaBridgeConfig config);

// Use a JVM that already runs (the one JNI_OnLoad receives on Android) instead of starting one.
// Ignored, with false, when the process already has a JVM.
bool jni_adopt_vm(JavaVM* vm);

// The process's JVM, starting it with `config` when none runs yet; null and `error` set on
// failure.
JavaVM* jni_vm(const JavaBridgeConfig& config, std::string* error = nullptr);

// True when a JVM runs in the process (started or adopted).
bool jni_vm_running() noexcept;

// The calling thread's JNIEnv, attaching the thread to the running JVM if needed (it is detached
// again when the thread ends). Null when no JVM runs or the attach fails.
JNIEnv* jni_env(std::string* error = nullptr);

// The object behind a handle made by a JNI bridge (a global reference owned by the handle), or
// null for an empty handle or one from another bridge.
jobject jni_object(const JavaObject& object) noexcept;

}  // namespace te
