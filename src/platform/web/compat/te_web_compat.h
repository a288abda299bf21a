// Included first in every file of the browser build: the parts of C++20 that emscripten's
// libc++ 13 lacks, written the way the standard library would have them.
#pragma once
#ifdef __cplusplus
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace std {
#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

// from_chars for double: strtod on a copy that ends where the text ends. Callers here give
// plain decimal text; a sign, hex or "inf" are refused as from_chars refuses them.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const std::string text(first, last);
    if (text.empty() || !(text[0] == '-' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9')))
        return {first, errc::invalid_argument};
    const std::size_t lead = text[0] == '-' ? 1 : 0;
    if (text.size() > lead + 1 && text[lead] == '0' &&
        (text[lead + 1] == 'x' || text[lead + 1] == 'X')) {
        value = lead ? -0.0 : 0.0;  // "0x1p3" reads as the 0 before the x
        return {first + lead + 1, errc{}};
    }
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, errc::invalid_argument};
    if (errno == ERANGE) return {first + (end - text.c_str()), errc::result_out_of_range};
    value = d;
    return {first + (end - text.c_str()), errc{}};
}
}  // namespace std
#endif
