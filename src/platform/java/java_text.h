#pragma once

// Text conversions for the Java bridge. Java strings are UTF-16; the engine's texts are UTF-8.
// JNI's own "UTF" functions use modified UTF-8 (NUL as two bytes, characters outside the BMP as
// two three-byte surrogates), which garbles emoji and embedded NULs, so strings always cross as
// UTF-16 and only class and member names go through modified UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace te::java_text {

// Where and why a conversion failed.
struct TextError {
    std::size_t offset = 0;  // byte (UTF-8) or code unit (UTF-16) index of the bad sequence
    std::string what;
};

// Strict UTF-8 to UTF-16: rejects truncated or overlong sequences, encoded surrogates and code
// points above U+10FFFF instead of passing a damaged text on.
std::optional<std::u16string> utf8_to_utf16(std::string_view utf8, TextError* error = nullptr);

// Strict UTF-16 to UTF-8: rejects unpaired surrogates.
std::optional<std::string> utf16_to_utf8(std::u16string_view utf16, TextError* error = nullptr);

// Lenient UTF-16 to UTF-8 for diagnostics (exception messages): unpaired surrogates become
// U+FFFD so an error text is never lost.
std::string utf16_to_utf8_lossy(std::u16string_view utf16);

// UTF-8 to JNI's modified UTF-8, for names handed to FindClass, GetMethodID and friends.
std::optional<std::string> utf8_to_modified_utf8(std::string_view utf8, TextError* error = nullptr);

// "byte 3: truncated sequence" style text for log lines and bridge errors.
std::string describe(const TextError& error, std::string_view unit);

}  // namespace te::java_text
