// Fuzz target: the game's JSON reader against the library's own parser on any text. Whatever the
// reader takes must be exactly the library's document, down to the kind of each number; what it
// refuses is refused by the library (its message is the library's by construction).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/json_text.h"

namespace {

// The library calls 1u, 1 and 1.0 equal, and -0.0 equal to 0.0; a field read as unsigned or a
// sign kept in a dump tells them apart, so the kind and the bits must match too.
bool same(const te::Json& a, const te::Json& b) {
    if (a.type() != b.type() || a.size() != b.size()) return false;
    switch (a.type()) {
        case te::Json::value_t::object: {
            auto ib = b.begin();
            for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib)
                if (ia.key() != ib.key() || !same(ia.value(), ib.value())) return false;
            return true;
        }
        case te::Json::value_t::array:
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!same(a[i], b[i])) return false;
            return true;
        case te::Json::value_t::number_float:
            return std::bit_cast<std::uint64_t>(a.get<double>()) ==
                   std::bit_cast<std::uint64_t>(b.get<double>());
        default:
            return a == b;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto got = te::parse_json_text(text, 64, error);
    te::Json want;
    bool library_took = true;
    try {
        want = te::Json::parse(text);
    } catch (const te::Json::exception&) {
        library_took = false;
    }
    if (got && (!library_took || !same(*got, want))) std::abort();
    return 0;
}
