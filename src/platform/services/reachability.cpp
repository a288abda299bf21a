#include "platform/services/reachability.h"

#include <fstream>
#include <sstream>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// In a page the browser knows: navigator.onLine. Elsewhere (Node) there is no such question.
// clang-format off
EM_JS(int, te_web_online, (), {
    return (typeof navigator !== 'undefined' && navigator.onLine) ? 1 : 0;
});
// clang-format on
#endif

namespace te {
namespace {

// /proc/net/route: "Iface Destination Gateway Flags ..." with hexadecimal fields; a default
// route has destination 00000000 and the RTF_UP flag.
bool has_ipv4_default_route(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        if (!(fields >> iface >> destination >> gateway >> flags)) continue;
        unsigned long f = 0;
        try {
            f = std::stoul(flags, nullptr, 16);
        } catch (const std::exception&) {
            continue;
        }
        if (destination == "00000000" && (f & 0x1) != 0 && iface != "lo") return true;
    }
    return false;
}

// /proc/net/ipv6_route: "dest plen src splen next-hop metric ref use flags iface"; a default
// route is ::/0 with RTF_UP, not the loopback's unreachable entry (which has RTF_REJECT).
bool has_ipv6_default_route(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string dest, plen, src, splen, hop, metric, ref, use, flags, iface;
        if (!(fields >> dest >> plen >> src >> splen >> hop >> metric >> ref >> use >> flags >>
              iface))
            continue;
        unsigned long f = 0;
        try {
            f = std::stoul(flags, nullptr, 16);
        } catch (const std::exception&) {
            continue;
        }
        const bool up = (f & 0x1) != 0, reject = (f & 0x200) != 0;
        if (dest == std::string(32, '0') && plen == "00" && up && !reject && iface != "lo")
            return true;
    }
    return false;
}

}  // namespace

SystemReachability::SystemReachability(bool offline, RouteTables tables)
    : offline_(offline), tables_(std::move(tables)) {}

NetworkReachability SystemReachability::internet_reachability() {
    if (offline_) return NetworkReachability::NotReachable;
#ifdef __EMSCRIPTEN__
    return te_web_online() ? NetworkReachability::ReachableViaLocalAreaNetwork
                           : NetworkReachability::NotReachable;
#endif
    if (has_ipv4_default_route(tables_.ipv4) || has_ipv6_default_route(tables_.ipv6))
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    return NetworkReachability::NotReachable;
}

}  // namespace te
