/*
 * Connects the engine to Java through JNI: it finds, starts or adopts the process's VM, creates
 * Java objects, calls their one-string methods and passes calls from Java back to a handler. The
 * VM and the delivery slot are shared by the whole process, while a bridge adds its configuration
 * on top. Creating an object obtains the VM, attaches the thread and wraps a global reference in a
 * holder; later calls reach the VM through that holder. Java exceptions are cleared and turned
 * into error text before control returns to the engine.
 */
#include "platform/java/jni_bridge.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#if !defined(__ANDROID__)
#include <dlfcn.h>
#endif

#include "platform/core/log.h"
#include "platform/java/java_text.h"

#ifndef TE_JAVA_JVM_LIBRARY
#define TE_JAVA_JVM_LIBRARY ""
#endif

namespace te {
namespace {

// Requested alike when creating the VM, attaching a thread and asking for an environment.
constexpr jint kJniVersion = JNI_VERSION_1_8;
// One String argument and no result; a method with any other shape is not found by the lookup in
// call.
constexpr const char* kStringArgSignature = "(Ljava/lang/String;)V";
constexpr const char* kDeliverName = "deliver";
constexpr const char* kDeliverSignature =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

std::string jni_error_text(jint rc) {
    switch (rc) {
        case JNI_ERR:
            return "JNI_ERR (unknown error)";
        case JNI_EDETACHED:
            return "JNI_EDETACHED (thread not attached)";
        case JNI_EVERSION:
            return "JNI_EVERSION (JNI version not supported)";
        case JNI_ENOMEM:
            return "JNI_ENOMEM (not enough memory)";
        case JNI_EEXIST:
            return "JNI_EEXIST (a VM already exists)";
        case JNI_EINVAL:
            return "JNI_EINVAL (invalid arguments)";
        default:
            return "error " + std::to_string(rc);
    }
}

// ---------------------------------------------------------------------------------------------
// Threads. A thread we attach is detached again when it ends, through a pthread key: its
// destructor runs at thread exit (after C++ thread_local destructors, which may still release
// handles) and never for the main thread at process exit, when the VM must stay usable for
// static handles that are released late.

pthread_key_t g_detach_key;
// Threads may attach at the same time, and two key creations would overwrite the shared key.
std::once_flag g_detach_key_once;

void detach_thread(void* vm) {
    static_cast<JavaVM*>(vm)->DetachCurrentThread();
}

// The VM pointer serves as the key's value because pthread runs a key's destructor just for
// threads with a non-null value, and hands it that value. Calling this again on the same thread
// merely stores the pointer again.
void detach_when_thread_ends(JavaVM* vm) {
    std::call_once(g_detach_key_once, [] { pthread_key_create(&g_detach_key, &detach_thread); });
    pthread_setspecific(g_detach_key, vm);
}

// Returns the environment of the calling thread, attaching the thread if necessary. The pointer is
// valid on this thread only and must not be stored for use on another. The error argument may be
// null and is written just on failure.
JNIEnv* env_for(JavaVM* vm, std::string* error) {
    JNIEnv* env = nullptr;
    jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
    // A thread that was already attached gets no detach key here, so threads that belong to Java,
    // or that other code attached, are left for their owner to detach.
    if (rc == JNI_OK) return env;
    if (rc == JNI_EDETACHED) {
        JavaVMAttachArgs args{kJniVersion, const_cast<char*>("tycoon-native"), nullptr};
        // A daemon thread: an engine thread that happens to call Java must not keep the VM up.
#if defined(__ANDROID__)
        rc = vm->AttachCurrentThreadAsDaemon(&env, &args);
#else
        rc = vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args);
#endif
        if (rc == JNI_OK && env) {
            detach_when_thread_ends(vm);
            return env;
        }
        if (error) *error = "cannot attach this thread to the Java VM: " + jni_error_text(rc);
        return nullptr;
    }
    if (error) *error = "cannot get a JNIEnv: " + jni_error_text(rc);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The process's one VM. Never destroyed: handles released during static destruction still
// need it, and a JVM cannot be started again in the same process anyway.

class VmState {
  public:
    // Allocated once and deliberately not deleted, so no static destructor can take the state away
    // while late handles still use the VM.
    static VmState& get() {
        static VmState* state = new VmState;
        return *state;
    }

    // Returns the running VM or tries to start one. The lock is held throughout the start, so
    // threads that arrive together wait for a single attempt and then share its outcome. A
    // remembered creation failure is returned again without another try; failures that leave no
    // such record can be retried, perhaps with a different configuration.
    JavaVM* vm(const JavaBridgeConfig& config, std::string* error) {
        std::lock_guard lock(mutex_);
        if (vm_) return vm_;
        if (!start_failure_.empty()) {
            if (error) *error = start_failure_;
            return nullptr;
        }
        start(config, error);
        return vm_;
    }

    // Unlike vm, this does not start anything; null means that no VM has been started or adopted
    // so far.
    JavaVM* running() noexcept {
        std::lock_guard lock(mutex_);
        return vm_;
    }

    // Takes a VM that the host already runs. It returns false for null, and also when a VM is
    // already known, even if it is the same one, so a host must call it before the first use that
    // could start a VM.
    bool adopt(JavaVM* vm) {
        std::lock_guard lock(mutex_);
        if (vm_ || !vm) return false;
        vm_ = vm;
        adopted_ = true;
        return true;
    }

    // The class path the running VM was started with; nullopt when it was not ours to start.
    std::optional<std::string> started_class_path() {
        std::lock_guard lock(mutex_);
        if (!vm_ || adopted_) return std::nullopt;
        return class_path_;
    }

    // Whether `class_name` still needs its natives looked at; true only the first time.
    bool first_look_at(const std::string& class_name) {
        // Insertion and test are one step under the lock, so of two threads asking about the same
        // class just one is told true.
        std::lock_guard lock(mutex_);
        return natives_checked_.insert(class_name).second;
    }

  private:
    VmState() = default;

#if defined(__ANDROID__)
    void start(const JavaBridgeConfig&, std::string* error) {
        if (error) *error = "no Java VM was handed over by the host";
    }
#else
    using CreateFn = jint (*)(JavaVM**, void**, void*);
    using GetCreatedFn = jint (*)(JavaVM**, jsize, jsize*);

    // An explicitly configured library is the sole candidate, so a wrong path is reported instead
    // of being hidden by a fallback. Otherwise the non-empty build-time path comes first, then
    // JAVA_HOME, then the bare name, which the dynamic loader looks up on its own search path.
    void* load_library(const JavaBridgeConfig& config, std::string* error) {
        std::vector<std::string> candidates;
        if (!config.jvm_library.empty()) {
            candidates.push_back(config.jvm_library);
        } else {
            if (*TE_JAVA_JVM_LIBRARY) candidates.emplace_back(TE_JAVA_JVM_LIBRARY);
            if (const char* home = std::getenv("JAVA_HOME"); home && *home) {
                candidates.push_back(std::string(home) + "/lib/server/libjvm.so");
            }
            candidates.emplace_back("libjvm.so");
        }
        std::string tried;
        for (const auto& path : candidates) {
            if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
            // Read once into a variable because dlerror clears its message; a second call would
            // return null.
            const char* why = dlerror();
            if (!tried.empty()) tried += "; ";
            tried += why ? why : path;
        }
        if (error) *error = "cannot load libjvm: " + tried;
        return nullptr;
    }

    // Runs with the mutex held by vm and reports success by setting vm_. It must not call methods
    // of this class that lock, since the mutex is not recursive.
    void start(const JavaBridgeConfig& config, std::string* error) {
        void* library = load_library(config, error);
        if (!library) return;  // worth retrying with another library path
        // Function addresses are looked up at run time, so the program needs no link-time
        // dependency on libjvm for these entry points.
        auto get_created = reinterpret_cast<GetCreatedFn>(dlsym(library, "JNI_GetCreatedJavaVMs"));
        auto create = reinterpret_cast<CreateFn>(dlsym(library, "JNI_CreateJavaVM"));
        if (!create) {
            if (error) *error = "libjvm has no JNI_CreateJavaVM";
            return;
        }
        // Someone else in the process may have started one already.
        if (get_created) {
            JavaVM* existing = nullptr;
            jsize count = 0;
            if (get_created(&existing, 1, &count) == JNI_OK && count > 0 && existing) {
                vm_ = existing;
                // Marks the class path as unknown, which keeps started_class_path from presenting
                // ours as the one in use.
                adopted_ = true;
                return;
            }
        }

        class_path_ = java_class_path(config);
        std::vector<std::string> texts;
        if (!class_path_.empty()) texts.push_back("-Djava.class.path=" + class_path_);
        // Keep SIGINT/SIGTERM for the game: without this the JVM takes them over.
        texts.emplace_back("-Xrs");
        texts.insert(texts.end(), config.jvm_options.begin(), config.jvm_options.end());
        std::vector<JavaVMOption> options;
        options.reserve(texts.size());
        // The options point into the strings, so the list of texts must be complete by now: a
        // later insertion could move the strings and leave the pointers dangling.
        for (auto& text : texts)
            options.push_back({text.data(), nullptr});

        JavaVMInitArgs args{};
        args.version = kJniVersion;
        args.nOptions = static_cast<jint>(options.size());
        args.options = options.data();
        args.ignoreUnrecognized = JNI_FALSE;  // a mistyped option should fail loudly

        JavaVM* vm = nullptr;
        JNIEnv* env = nullptr;
        const jint rc = create(&vm, reinterpret_cast<void**>(&env), &args);
        if (rc != JNI_OK || !vm) {
            // HotSpot refuses a second JNI_CreateJavaVM even after a failed one.
            start_failure_ =
                "the Java VM did not start: JNI_CreateJavaVM returned " + jni_error_text(rc);
            if (error) *error = start_failure_;
            return;
        }
        // Set only after success; from here on vm returns this pointer and the start is not
        // entered again.
        vm_ = vm;
        // The creating thread is attached; if it is not the main thread it must let go at exit.
        detach_when_thread_ends(vm);
        log_info("Java VM started (class path: " +
                 (class_path_.empty() ? std::string("none") : class_path_) + ")");
    }
#endif

    std::mutex mutex_;
    JavaVM* vm_ = nullptr;
    bool adopted_ = false;
    std::string class_path_;
    std::string start_failure_;
    std::set<std::string> natives_checked_;
};

// ---------------------------------------------------------------------------------------------
// JNI helpers.

class LocalFrame {
  public:
    LocalFrame(JNIEnv* env, jint capacity) : env_(env), ok_(env->PushLocalFrame(capacity) == 0) {
        // A failed push leaves an OutOfMemoryError pending, and most JNI calls are not allowed
        // until it is cleared.
        if (!ok_) env_->ExceptionClear();
    }
    ~LocalFrame() {
        if (ok_) env_->PopLocalFrame(nullptr);
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
    bool ok() const noexcept { return ok_; }

  private:
    JNIEnv* env_;
    bool ok_;
};

// Copies by length instead of looking for a terminator, so embedded NULs survive. The text must
// not be null; native_deliver and take_exception check that before calling.
std::u16string read_string(JNIEnv* env, jstring text) {
    const jsize length = env->GetStringLength(text);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    if (length > 0) env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(out.data()));
    return out;
}

// Clears the pending exception and describes it ("java.lang.IllegalStateException: boom").
std::string take_exception(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return "no Java exception was reported";
    // Must come before the lookups below, because JNI does not permit them while an exception is
    // pending.
    env->ExceptionClear();
    std::string text = "a Java exception that cannot describe itself";
    LocalFrame frame(env, 4);
    if (frame.ok()) {
        jclass type = env->GetObjectClass(thrown);
        jmethodID to_string = env->GetMethodID(type, "toString", "()Ljava/lang/String;");
        if (to_string) {
            auto described = static_cast<jstring>(env->CallObjectMethod(thrown, to_string));
            // toString is Java code and may itself throw. That second exception is dropped and the
            // fallback text stays, as it does when toString returns null.
            if (env->ExceptionCheck()) {
                env->ExceptionClear();
            } else if (described) {
                text = java_text::utf16_to_utf8_lossy(read_string(env, described));
            }
        } else {
            env->ExceptionClear();
        }
    }
    // This reference was obtained before the frame was pushed, so closing the frame would not
    // release it.
    env->DeleteLocalRef(thrown);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Calls from Java into the game. One hook per process, because the native method belongs to the
// process's VM rather than to a bridge; the bridge that set it last owns it. This slot is the
// one static the host side keeps, and it must be one: JNI enters through a plain C function
// that carries no pointer of ours, so there is no object it could be reached through. The
// bridge itself belongs to the engine (EngineConfig::host_link) and clears the slot as it goes.

struct DeliverTarget {
    JavaDeliverFn handler;
    // Counted per target rather than per slot, so a new handler's calls do not delay the wait for
    // the old one.
    int in_flight = 0;  // guarded by DeliverySlot::mutex_
};

// Says how many handlers are running on this thread, one inside another. It lets set recognise
// that it was called from within a handler.
thread_local int t_delivery_depth = 0;

class DeliverySlot {
  public:
    // Not deleted, so Java threads that still deliver during static destruction find a valid mutex
    // and slot.
    static DeliverySlot& get() {
        static DeliverySlot* slot = new DeliverySlot;
        return *slot;
    }

    // Setting takes the hook over; clearing lets go only if `owner` holds it. Either waits
    // until calls into the old handler have returned.
    void set(const void* owner, JavaDeliverFn handler) {
        std::shared_ptr<DeliverTarget> old;
        std::unique_lock lock(mutex_);
        if (handler) {
            old = std::exchange(target_,
                                std::make_shared<DeliverTarget>(DeliverTarget{std::move(handler)}));
            // The owner is just compared and not dereferenced, so it serves purely as an identity.
            // If bridge B sets a handler after bridge A, destroying A finds B here and leaves B's
            // handler in place.
            owner_ = owner;
        } else if (owner_ == owner) {
            old = std::exchange(target_, nullptr);
            owner_ = nullptr;
        }
        // A handler that replaces itself cannot wait for its own call to end.
        if (old && t_delivery_depth == 0) {
            // The old target has already left the slot, so new calls cannot raise its count and it
            // can only fall to zero. Waiting releases the mutex, which the finishing calls need in
            // order to count down.
            idle_.wait(lock, [&] { return old->in_flight == 0; });
        }
        lock.unlock();
        // `old`, and whatever its handler captured, goes here, outside the lock.
    }

    // Counts the call as running in the current target until the guard goes.
    class Use {
      public:
        Use(DeliverySlot& slot, std::shared_ptr<DeliverTarget> target)
            : slot_(slot), target_(std::move(target)) {}
        ~Use() {
            if (!target_) return;
            std::lock_guard lock(slot_.mutex_);
            // Notifies with the lock held, so a waiter cannot miss the change between testing the
            // count and going to sleep.
            if (--target_->in_flight == 0) slot_.idle_.notify_all();
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        const JavaDeliverFn* handler() const noexcept {
            // Null stands for an empty slot; the pointer is valid for as long as this guard
            // exists.
            return target_ ? &target_->handler : nullptr;
        }

      private:
        DeliverySlot& slot_;
        std::shared_ptr<DeliverTarget> target_;
    };

    Use use() {
        // Reading the target and raising its count happen under one lock. Otherwise set could see
        // a count of zero and return just before this call began.
        std::lock_guard lock(mutex_);
        if (target_) ++target_->in_flight;
        return Use(*this, target_);
    }

  private:
    DeliverySlot() = default;

    std::mutex mutex_;
    std::condition_variable idle_;
    std::shared_ptr<DeliverTarget> target_;
    const void* owner_ = nullptr;
};

// static native void deliver(String objectName, String method, String arg)
void JNICALL native_deliver(JNIEnv* env, jclass, jstring object_name, jstring method,
                            jstring arg) noexcept {
    try {
        const char* names[] = {"object name", "method", "argument"};
        jstring texts[] = {object_name, method, arg};
        std::string values[3];
        for (int i = 0; i < 3; ++i) {
            // The texts are checked and converted before the slot is touched, so a bad argument
            // drops the whole delivery and the handler does not see partial values.
            if (!texts[i]) {
                log_error(std::string("Java deliver dropped: the ") + names[i] + " is null");
                return;
            }
            java_text::TextError bad;
            auto utf8 = java_text::utf16_to_utf8(read_string(env, texts[i]), &bad);
            if (!utf8) {
                log_error(std::string("Java deliver dropped: the ") + names[i] +
                          " is not valid UTF-16 (" + java_text::describe(bad, "unit") + ")");
                return;
            }
            values[i] = std::move(*utf8);
        }
        // Keeps the handler counted until this function returns. The mutex is free while the
        // handler runs, so a handler may call set or trigger another delivery.
        const auto target = DeliverySlot::get().use();
        const JavaDeliverFn* handler = target.handler();
        if (!handler) {
            log_warning("Java deliver of " + values[1] + " to " + values[0] +
                        " dropped: no handler is set");
            return;
        }
        ++t_delivery_depth;
        // Lowers the depth in a destructor so that it is restored even when the handler throws.
        struct Depth {
            ~Depth() { --t_delivery_depth; }
        } depth;
        try {
            (*handler)(std::move(values[0]), std::move(values[1]), std::move(values[2]));
        } catch (const std::exception& e) {
            // Java sees a normal return in this case; the failure shows up in the log alone.
            log_error(std::string("Java deliver: the handler threw: ") + e.what());
        } catch (...) {
            log_error("Java deliver: the handler threw");
        }
    } catch (...) {
        // Out of memory while copying texts; nothing may unwind into the VM.
    }
}

// Binds `deliver` once per class, before its first object exists, so even a constructor may
// answer. Classes without it are simply remembered.
void bind_deliver(JNIEnv* env, jclass type, const std::string& class_name) {
    // The class is marked before the attempt, so a class whose binding fails is not tried again
    // under the same name.
    if (!VmState::get().first_look_at(class_name)) return;
    if (!env->GetStaticMethodID(type, kDeliverName, kDeliverSignature)) {
        // A failed lookup leaves NoSuchMethodError pending, which would make the constructor
        // lookup that follows illegal.
        env->ExceptionClear();
        return;
    }
    JNINativeMethod method{const_cast<char*>(kDeliverName), const_cast<char*>(kDeliverSignature),
                           reinterpret_cast<void*>(&native_deliver)};
    // Fails for a deliver that is not native or is inherited; that class cannot answer.
    if (env->RegisterNatives(type, &method, 1) != JNI_OK) env->ExceptionClear();
}

// ---------------------------------------------------------------------------------------------

class JniHolder final : public JavaObject::Holder {
  public:
    // Takes over the global reference and releases it in the destructor. The VM is kept alongside
    // because an environment belongs to one thread and may not be valid where the last copy ends.
    JniHolder(std::string class_name, JavaVM* vm, jobject global)
        : Holder(std::move(class_name)), vm_(vm), global_(global) {}
    ~JniHolder() override {
        // The last copy may go on any thread, attached or not.
        if (JNIEnv* env = env_for(vm_, nullptr)) env->DeleteGlobalRef(global_);
    }
    JavaVM* vm() const noexcept { return vm_; }
    jobject object() const noexcept { return global_; }

  private:
    JavaVM* vm_;
    jobject global_;
};

// Clears an exception left pending by whoever called us, so our own calls are legal.
void clear_stale_exception(JNIEnv* env) {
    // The usual case costs one check; the text of the exception is built just when there is one to
    // report.
    if (!env->ExceptionCheck()) return;
    log_warning("Java bridge: cleared an exception that was already pending: " +
                take_exception(env));
}

// Turns an engine name into the form that JNI lookups expect. The label tells a bad class name
// from a bad method name in the message; error may be null.
std::optional<std::string> java_name(std::string_view name, const char* what, std::string* error) {
    java_text::TextError bad;
    auto converted = java_text::utf8_to_modified_utf8(name, &bad);
    if (!converted && error) {
        *error =
            std::string(what) + " is not valid UTF-8 (" + java_text::describe(bad, "byte") + ")";
    }
    return converted;
}

class JniBridge final : public JavaBridge {
  public:
    explicit JniBridge(JavaBridgeConfig config) : config_(std::move(config)) {}
    // Lets go of the slot if this bridge still owns it and waits for running deliveries, so a
    // handler may refer to things that outlive the bridge.
    ~JniBridge() override { DeliverySlot::get().set(this, nullptr); }

    // Answers for the kind of bridge and does not look for or start a VM, so creating an object
    // can still fail.
    bool has_java() const noexcept override { return true; }

    std::string describe() const override {
        const std::string class_path = java_class_path(config_);
        return "JNI (class path: " + (class_path.empty() ? std::string("none") : class_path) + ")";
    }

    // Being noexcept, it must turn C++ exceptions into results here. On success the error text is
    // left empty.
    JavaCreateResult create_object(std::string_view class_name) noexcept override {
        try {
            std::string error;
            JavaObject object = create(std::string(class_name), error);
            return {std::move(object), std::move(error)};
        } catch (const std::bad_alloc&) {
            return {{}, "out of memory"};
        } catch (...) {
            return {{}, "unexpected failure"};
        }
    }

    JavaCallResult call_void(const JavaObject& object, std::string_view method,
                             std::string_view arg) noexcept override {
        try {
            std::string error;
            // The success flag and the text travel together: each path in call that returns false
            // fills in the error first.
            const bool ok = call(object, std::string(method), arg, error);
            return {ok, std::move(error)};
        } catch (const std::bad_alloc&) {
            return {false, "out of memory"};
        } catch (...) {
            return {false, "unexpected failure"};
        }
    }

    void set_deliver_handler(JavaDeliverFn handler) override {
        DeliverySlot::get().set(this, std::move(handler));
    }

  private:
    // Used for creation, where the VM may have to be started. Any stale exception is cleared
    // before the environment is handed on, so the caller can begin with JNI calls at once.
    JNIEnv* env(std::string& error) {
        JavaVM* vm = VmState::get().vm(config_, &error);
        if (!vm) {
            error = "no Java VM: " + error;
            return nullptr;
        }
        warn_if_class_path_ignored();
        JNIEnv* env = env_for(vm, &error);
        if (env) clear_stale_exception(env);
        return env;
    }

    void warn_if_class_path_ignored() {
        // The exchange lets one thread per bridge do the comparison, so the warning appears at
        // most once for each bridge.
        if (class_path_checked_.exchange(true)) return;
        const std::string wanted = java_class_path(config_);
        const auto running = VmState::get().started_class_path();
        // A VM that was adopted gives nullopt and causes no warning, because its class path is not
        // known here.
        if (running && !wanted.empty() && wanted != *running) {
            log_warning("Java VM already runs with class path " + *running + "; ignoring " +
                        wanted);
        }
    }

    JavaObject create(const std::string& class_name, std::string& error) {
        if (class_name.empty()) {
            error = "no class name given";
            return {};
        }
        auto internal = java_name(class_name, "class name", &error);
        if (!internal) return {};
        for (char& c : *internal) {
            // FindClass expects slashes, so com.example.Foo becomes com/example/Foo. Replacing
            // single bytes cannot damage other characters, as bytes of multi-byte sequences are
            // 0x80 or above.
            if (c == '.') c = '/';
        }
        JNIEnv* env = this->env(error);
        if (!env) return {};
        // Opened before the first reference is made, so the class and the local object are
        // released on each return below.
        LocalFrame frame(env, 8);
        if (!frame.ok()) {
            error = "out of Java local references";
            return {};
        }
        jclass type = env->FindClass(internal->c_str());
        if (!type) {
            // take_exception both words the failure and clears it, so the engine does not go on
            // with an exception pending.
            error = "cannot load class " + class_name + ": " + take_exception(env);
            return {};
        }
        bind_deliver(env, type, *internal);
        jmethodID constructor = env->GetMethodID(type, "<init>", "()V");
        if (!constructor) {
            error = "class " + class_name +
                    " has no constructor without arguments: " + take_exception(env);
            return {};
        }
        jobject local = env->NewObject(type, constructor);
        if (env->ExceptionCheck()) {
            error = "creating " + class_name + " failed: " + take_exception(env);
            return {};
        }
        if (!local) {
            error = "creating " + class_name + " failed";
            return {};
        }
        // The local reference ends with the frame and is tied to this thread; the global one keeps
        // the object alive and can be used from other threads.
        jobject global = env->NewGlobalRef(local);
        if (!global) {
            env->ExceptionClear();
            error = "out of Java global references";
            return {};
        }
        try {
            return JavaObject(std::make_shared<JniHolder>(class_name, vm_of(env), global));
        } catch (...) {
            // Until a holder exists nothing else owns the global reference, so a failed allocation
            // must release it here. create_object then turns the exception into an error text.
            env->DeleteGlobalRef(global);
            throw;
        }
    }

    bool call(const JavaObject& object, const std::string& method, std::string_view arg,
              std::string& error) {
        // The handle, the names and the argument are checked before JNI is entered, so these
        // failures neither attach the thread nor run Java code.
        if (object.empty()) {
            error = "cannot call " + method + ": the handle is empty";
            return false;
        }
        // Other kinds of bridge may have their own holders; the cast makes sure that there is a
        // JNI reference to use.
        const auto* holder = dynamic_cast<const JniHolder*>(object.holder());
        if (!holder) {
            error = "cannot call " + method + ": the handle does not come from a JNI bridge";
            return false;
        }
        const std::string& class_name = holder->class_name();
        if (method.empty()) {
            error = "no method name given for " + class_name;
            return false;
        }
        auto internal = java_name(method, "method name", &error);
        if (!internal) return false;
        java_text::TextError bad;
        const auto text = java_text::utf8_to_utf16(arg, &bad);
        if (!text) {
            error = "cannot call " + class_name + "." + method + ": the argument is not valid " +
                    "UTF-8 (" + java_text::describe(bad, "byte") + ")";
            return false;
        }
        // NewString takes a signed jsize, and a larger length would be changed by the cast below.
        if (text->size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) {
            error = "cannot call " + class_name + "." + method + ": the argument is too long";
            return false;
        }
        std::string env_error;
        // Uses the VM that the object came from, so a call does not start a VM or depend on this
        // bridge's configuration.
        JNIEnv* env = env_for(holder->vm(), &env_error);
        if (!env) {
            error = "cannot call " + class_name + "." + method + ": " + env_error;
            return false;
        }
        clear_stale_exception(env);
        LocalFrame frame(env, 8);
        if (!frame.ok()) {
            error = "out of Java local references";
            return false;
        }
        // This is the object's runtime class, so the lookup also finds inherited methods. The
        // method ID is looked up anew on each call and not cached.
        jclass type = env->GetObjectClass(holder->object());
        jmethodID id = env->GetMethodID(type, internal->c_str(), kStringArgSignature);
        if (!id) {
            error = "class " + class_name + " has no method void " + method +
                    "(String): " + take_exception(env);
            return false;
        }
        // The length is passed explicitly, so an argument may contain NULs, and an empty argument
        // becomes an empty Java string instead of null.
        jstring jtext = env->NewString(reinterpret_cast<const jchar*>(text->data()),
                                       static_cast<jsize>(text->size()));
        if (!jtext) {
            error = "cannot make the Java string for " + class_name + "." + method + ": " +
                    take_exception(env);
            return false;
        }
        env->CallVoidMethod(holder->object(), id, jtext);
        // A void call has no result that could show failure, so a pending exception is the one
        // sign that the method threw.
        if (env->ExceptionCheck()) {
            error = class_name + "." + method + " threw " + take_exception(env);
            return false;
        }
        return true;
    }

    static JavaVM* vm_of(JNIEnv* env) {
        JavaVM* vm = nullptr;
        env->GetJavaVM(&vm);
        return vm;
    }

    JavaBridgeConfig config_;
    std::atomic<bool> class_path_checked_{false};
};

}  // namespace

std::unique_ptr<JavaBridge> make_jni_bridge(JavaBridgeConfig config) {
    return std::make_unique<JniBridge>(std::move(config));
}

// Gives a host a way to hand over its VM. On Android this is required before objects can be
// created, because start there merely reports an error.
bool jni_adopt_vm(JavaVM* vm) {
    return VmState::get().adopt(vm);
}

// May start the VM with the given configuration; if one is already known, the configuration is
// ignored.
JavaVM* jni_vm(const JavaBridgeConfig& config, std::string* error) {
    return VmState::get().vm(config, error);
}

bool jni_vm_running() noexcept {
    return VmState::get().running() != nullptr;
}

// Attaches the calling thread if needed but does not start a VM, unlike jni_vm.
JNIEnv* jni_env(std::string* error) {
    JavaVM* vm = VmState::get().running();
    if (!vm) {
        if (error) *error = "no Java VM is running";
        return nullptr;
    }
    return env_for(vm, error);
}

// Gives null for an object without a JNI holder. The reference is borrowed: the holder still
// deletes it, so the caller must not, and must not use it once the last handle is gone.
jobject jni_object(const JavaObject& object) noexcept {
    const auto* holder = dynamic_cast<const JniHolder*>(object.holder());
    return holder ? holder->object() : nullptr;
}

}  // namespace te
