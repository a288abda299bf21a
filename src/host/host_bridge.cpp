#include "host/host_bridge.h"

#include <string>
#include <utility>

#include "host/send_msg_android_util.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

std::unique_ptr<te::JavaBridge>& slot() {
    static std::unique_ptr<te::JavaBridge> bridge;
    return bridge;
}

// Runs on whatever thread the host calls from; the engine's queue is the only thing touched.
void deliver_to_engine(std::string object_name, std::string method, std::string arg) {
    const std::string what = "host call " + method + " to '" + object_name + "'";
    if (!te::Engine::post_to_current(std::move(object_name), std::move(method), std::move(arg)))
        te::log_warning(what + " dropped: no engine is running");
}

void install(std::unique_ptr<te::JavaBridge> bridge) {
    if (!bridge) bridge = te::make_no_java_bridge("no host bridge is set");
    bridge->set_deliver_handler(deliver_to_engine);
    std::unique_ptr<te::JavaBridge> old = std::exchange(slot(), std::move(bridge));
    if (old) old->set_deliver_handler(nullptr);
}

}  // namespace

void set_host_bridge(std::unique_ptr<te::JavaBridge> bridge) {
    const bool chosen = bridge != nullptr;
    install(std::move(bridge));
    SendMsgAndroidUtil::UseBridge(slot().get());
    // Letting go of the bridge (at exit) is not worth a line.
    if (chosen) te::log_info("host bridge: " + slot()->describe());
}

te::JavaBridge& host_bridge() {
    if (!slot()) install(nullptr);
    return *slot();
}
