// Hand-assembles binary-format messages for tests, independent of the writer under test.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Calls append to bytes in wire order and return the builder, so a message reads as one chain.
// Nothing is validated, which lets a test build a malformed message the same way as a good one.
struct ByteBuilder {
    std::vector<std::uint8_t> bytes;

    ByteBuilder& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    ByteBuilder& i32(std::int32_t v) {
        // Shifting the unsigned copy is well defined for negative values too. The low byte goes
        // first: 123 becomes 7b 00 00 00 and -1 becomes four ff bytes.
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    ByteBuilder& i64(std::int64_t v) {
        const auto u = static_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    // Length-prefixed; only short strings are needed here.
    ByteBuilder& str(std::string_view s) {
        // The prefix is a single byte, so s must stay under 128 bytes: from 0x80 up, the top bit
        // announces another length byte.
        bytes.push_back(static_cast<std::uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteBuilder& raw(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteBuilder& header(std::int32_t root_id = 1) {
        // 17 bytes: record type 0, root object id, header id -1, then format version 1.0 as two
        // integers.
        return u8(0).i32(root_id).i32(-1).i32(1).i32(0);
    }
    ByteBuilder& library(std::int32_t id, std::string_view name) {
        return u8(12).i32(id).str(name);
    }
};
