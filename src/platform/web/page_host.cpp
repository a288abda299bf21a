/*
 * Carries calls both ways between the engine and the web page. Going out, create_object returns a
 * handle and call_void, given that handle and the method "invoke", passes the text to the page's
 * host object. Coming in, te_web_host_call posts the page's text to the current engine. Outside
 * Emscripten both outward steps return an error text.
 */
#include "platform/web/page_host.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
EM_JS(int, te_web_host_present, (), {
    return (Module['host'] && typeof Module['host'].invoke === 'function') ? 1 : 0;
});
EM_JS(int, te_web_host_invoke, (const char* text), {
    try {
        Module['host'].invoke(UTF8ToString(text));
        return 1;
    } catch (e) {
        // The exception ends here as 0, which call_void reports as a failed call.
        console.error('host: ' + e);
        return 0;
    }
});
// clang-format on

// The page's way in. Text arrives as UTF-8; an unknown object or operation is the engine's to
// log, as for any host call.
extern "C" EMSCRIPTEN_KEEPALIVE int te_web_host_call(const char* object, const char* op,
                                                     const char* text) {
    if (!object || !op || !text) return 0;
    return te::Engine::post_to_current(object, op, text) ? 1 : 0;
}
#endif

namespace te {
namespace {

// Adds only its own type to the holder; call_void tests it to tell this bridge's handles from
// others.
class PageHelper final : public JavaObject::Holder {
  public:
    using Holder::Holder;
};

class PageHostBridge final : public JavaBridge {
  public:
    bool has_java() const noexcept override { return false; }
    std::string describe() const override { return "the page's host"; }

    JavaCreateResult create_object(std::string_view class_name) noexcept override {
        // An exception leaving a noexcept method would end the program, so it becomes an error
        // result.
        try {
#ifdef __EMSCRIPTEN__
            if (!te_web_host_present()) return {{}, "the page has no host object"};
            return {JavaObject(std::make_shared<PageHelper>(std::string(class_name))), {}};
#else
            return {{}, "no page here to host " + std::string(class_name)};
#endif
        } catch (...) {
            return {{}, "out of memory"};
        }
    }

    JavaCallResult call_void(const JavaObject& object, std::string_view method,
                             std::string_view arg) noexcept override {
        try {
            // The cast also gives null for a null holder, so an empty handle ends in this error
            // too.
            if (!dynamic_cast<const PageHelper*>(object.holder()))
                return {false, "cannot call " + std::string(method) +
                                   ": the handle does not come from the page's host"};
            if (method != "invoke")
                return {false, "the page's host has no method " + std::string(method)};
#ifdef __EMSCRIPTEN__
            // A string_view need not end in a zero, but UTF8ToString reads up to one.
            const std::string text(arg);
            if (!te_web_host_invoke(text.c_str())) return {false, "the page's host failed"};
            return {true, {}};
#else
            (void)arg;
            return {false, "no page here"};
#endif
        } catch (...) {
            return {false, "out of memory"};
        }
    }

    // Calls in come through te_web_host_call, on the page's one thread.
    void set_deliver_handler(JavaDeliverFn) override {}
};

}  // namespace

std::unique_ptr<JavaBridge> make_page_host_bridge() {
    return std::make_unique<PageHostBridge>();
}

}  // namespace te
