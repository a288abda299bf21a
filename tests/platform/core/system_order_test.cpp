// The frame-order doc shows the one list of engine systems' places as it is.
#include "platform/core/system_order.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kHeader = "| order | system | what it does | phases |";

std::string table_from_list() {
    std::string table = std::string(kHeader) + "\n|---|---|---|---|\n";
    for (const te::SystemPlace& place : te::kSystemOrder) {
        table += "| " + std::to_string(place.order) + " | `" + std::string(place.system) + "` | " +
                 std::string(place.role) + " | " + std::string(place.phases) + " |\n";
    }
    return table;
}

// The table that starts at kHeader, up to the first line that is not a table row.
std::string table_in_doc(const std::string& path) {
    std::ifstream in(path);
    std::string line, table;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line == kHeader) inside = true;
        if (!inside) continue;
        if (line.empty() || line[0] != '|') break;
        table += line + "\n";
    }
    return table;
}

TEST(SystemOrder, TheFrameOrderDocShowsTheList) {
    const std::string doc = TE_TEST_SOURCE_DIR "/docs/frame-order.md";
    EXPECT_EQ(table_in_doc(doc), table_from_list())
        << "docs/frame-order.md's table of systems differs from kSystemOrder "
           "(src/platform/core/system_order.h); the table for it:\n"
        << table_from_list();
}

}  // namespace
