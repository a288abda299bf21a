/*
 * Writes IPv4 and IPv6 route tables in the kernel's text format to a temporary folder and checks
 * what reachability is derived from them. A usable default route in either table is enough, unless
 * the offline switch overrules both.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/services/reachability.h"
#include "support/temp_folder.h"

namespace te {
namespace {

constexpr const char* kV4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
constexpr const char* kV4Default = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
// Differs from kV4Default in the flags alone, 0002 for 0003: the bit that marks a route as up is
// clear.
constexpr const char* kV4Down = "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
// Up, but with a destination and mask of its own, so it leads to the local subnet and is no
// default route.
constexpr const char* kV4Subnet = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
constexpr const char* kV6Default =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
// The kernel's unreachable ::/0 on the loopback when there is no real default route.
constexpr const char* kV6Unreachable =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

// An empty v4 or v6 means that the table's file is not created at all, which is different from an
// empty table.
struct Case {
    const char* name;
    std::string v4;
    std::string v6;
    bool offline;
    NetworkReachability expected;
};

TEST(SystemReachability, ComesFromTheDefaultRoutes) {
    using enum NetworkReachability;
    const std::string header = kV4Header;
    const Case cases[] = {
        {"IPv4 default route", header + kV4Subnet + kV4Default, "", false,
         ReachableViaLocalAreaNetwork},
        {"IPv6 default route only", header + kV4Subnet, kV6Default, false,
         ReachableViaLocalAreaNetwork},
        {"only a local subnet", header + kV4Subnet, kV6Unreachable, false, NotReachable},
        {"default route that is down", header + kV4Down, "", false, NotReachable},
        {"no route tables at all", "", "", false, NotReachable},
        {"--offline with a default route", header + kV4Default, kV6Default, true, NotReachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        RouteTables tables{dir.file("route"), dir.file("ipv6_route")};
        // The stream is a temporary, closed and flushed at the end of the statement, so the text
        // is on disk before it is read.
        if (!c.v4.empty()) std::ofstream(tables.ipv4) << c.v4;
        if (!c.v6.empty()) std::ofstream(tables.ipv6) << c.v6;
        SystemReachability reachability(c.offline, tables);
        EXPECT_EQ(reachability.internet_reachability(), c.expected);
    }
}

}  // namespace
}  // namespace te
