/*
 * Ties a Java bridge to an engine and passes the host's calls on to the engine that is running.
 * HostBridge owns the bridge, sets its delivery hook when made and clears it when destroyed.
 * host_bridge and host_link_serial find it again by casting the engine's link; without a link of
 * that type they fall back to a shared no-Java bridge and to 0.
 */
#include "host/host_bridge.h"

#include <string>
#include <utility>

#include <atomic>
#include "platform/core/log.h"

namespace {

// Runs on whatever thread the host calls from; the engine's queue is the only thing touched.
void deliver_to_engine(std::string object_name, std::string method, std::string arg) {
    // Put together before the post, which moves the strings away and would leave the warning
    // nothing to name.
    const std::string what = "host call " + method + " to '" + object_name + "'";
    if (!te::Engine::post_to_current(std::move(object_name), std::move(method), std::move(arg)))
        te::log_warning(what + " dropped: no engine is running");
}

te::JavaBridge& no_bridge() {
    static const std::unique_ptr<te::JavaBridge> none =
        te::make_no_java_bridge("no host bridge is set");
    return *none;
}

class HostBridge final : public te::HostLink {
  public:
    // The bridge must not be null, as it is used at once; make_host_link puts in a no-Java bridge
    // where none is given.
    explicit HostBridge(std::unique_ptr<te::JavaBridge> bridge) : bridge_(std::move(bridge)) {
        bridge_->set_deliver_handler(deliver_to_engine);
    }
    ~HostBridge() override { bridge_->set_deliver_handler(nullptr); }
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;

    void attach(te::Engine* engine) override { bridge_->attach(engine); }
    te::JavaBridge& bridge() { return *bridge_; }
    std::uint64_t serial() const { return serial_; }

  private:
    static std::uint64_t next_serial() {
        static std::atomic<std::uint64_t> last{0};
        // Counting up before returning makes the first serial 1, which leaves 0 to mean no link.
        return ++last;
    }
    std::unique_ptr<te::JavaBridge> bridge_;
    const std::uint64_t serial_ = next_serial();
};

}  // namespace

std::shared_ptr<te::HostLink> make_host_link(std::unique_ptr<te::JavaBridge> bridge) {
    if (bridge)
        te::log_info("host bridge: " + bridge->describe());
    else
        bridge = te::make_no_java_bridge("no host bridge is set");
    return std::make_shared<HostBridge>(std::move(bridge));
}

te::JavaBridge& host_bridge(const te::Engine& engine) {
    if (auto* link = dynamic_cast<HostBridge*>(engine.host_link())) return link->bridge();
    return no_bridge();
}

std::uint64_t host_link_serial(const te::Engine& engine) {
    if (auto* link = dynamic_cast<HostBridge*>(engine.host_link())) return link->serial();
    return 0;
}
