#pragma once
// Whether the device can reach the internet, and how.
#include <string>

namespace te {

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

class ReachabilityService {
  public:
    virtual ~ReachabilityService() = default;
    virtual NetworkReachability internet_reachability() = 0;
    // Some reachability, by carrier data or by local network.
    bool online() { return internet_reachability() != NetworkReachability::NotReachable; }
};

// Desktop: reachable by local network when the system has a default route (IPv4 or IPv6)
// that is up, other than the loopback's; nothing when started offline (`--offline`).
struct RouteTables {
    std::string ipv4 = "/proc/net/route";
    std::string ipv6 = "/proc/net/ipv6_route";
};

class SystemReachability final : public ReachabilityService {
  public:
    explicit SystemReachability(bool offline = false, RouteTables tables = {});
    NetworkReachability internet_reachability() override;

  private:
    bool offline_;
    RouteTables tables_;
};

// For tests: answers what it is told and counts the questions.
class FixedReachability final : public ReachabilityService {
  public:
    explicit FixedReachability(NetworkReachability value = NetworkReachability::NotReachable)
        : value(value) {}
    NetworkReachability value;
    int queries = 0;
    NetworkReachability internet_reachability() override {
        ++queries;
        return value;
    }
};

}  // namespace te
