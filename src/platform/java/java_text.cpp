/*
 * Converts text between UTF-8, UTF-16 and modified UTF-8 by way of single code points. The
 * decoding side checks its input and stops at the first bad sequence, while the append helpers
 * trust the value they are given. The strict and the lossy UTF-16 conversions share one walk and
 * differ just in the callback that rules on unpaired surrogates. A strict failure discards the
 * partial output and, if the caller passed an error object, records the offset and the reason
 * there.
 */
#include "platform/java/java_text.h"

#include <cstdint>

namespace te::java_text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Callers may pass null when they need no reason, so failures are reported through here rather
// than by writing to the pointer directly.
void fail(TextError* error, std::size_t offset, const char* what) {
    if (error) *error = TextError{offset, what};
}

// Decodes one code point starting at `pos`; advances `pos` past it.
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& pos, TextError* error) {
    // The caller must ensure pos is inside s. On failure pos stays put and the error names the
    // start of the sequence, not the byte that broke it.
    const std::size_t start = pos;
    const auto lead = static_cast<unsigned char>(s[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    // The second byte's allowed range excludes overlongs, surrogates and values past U+10FFFF.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        // E0 9F BF would spell 0x7FF, which fits in two bytes, and ED A0 80 would spell the
        // surrogate D800.
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        // F0 8F BF BF would spell 0xFFFF, which fits in three bytes, and F4 90 80 80 would spell
        // 0x110000.
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        fail(error, start,
             lead >= 0x80 && lead <= 0xBF ? "unexpected continuation byte" : "invalid lead byte");
        return std::nullopt;
    }
    for (int i = 1; i < length; ++i) {
        if (start + i >= s.size()) {
            fail(error, start, "truncated sequence");
            return std::nullopt;
        }
        const auto b = static_cast<unsigned char>(s[start + i]);
        const unsigned char min = i == 1 ? lo : 0x80;
        const unsigned char max = i == 1 ? hi : 0xBF;
        if (b < min || b > max) {
            fail(error, start,
                 b >= 0x80 && b <= 0xBF ? "overlong, surrogate or out-of-range sequence"
                                        : "truncated sequence");
            return std::nullopt;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    pos = start + length;
    return cp;
}

void append_utf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // For 0x1F600 the remainder is 0xF600, whose upper bits 0x3D give D83D and whose lower ten
        // bits 0x200 give DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Surrogate values are not refused: D83D comes out as ED A0 BD. The modified UTF-8 conversion
// depends on this, so a check for them belongs in the callers.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Walks UTF-16; `on_bad` decides what an unpaired surrogate becomes (false stops the walk).
template <typename OnBad>
bool walk_utf16(std::u16string_view s, std::string& out, OnBad on_bad) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char32_t unit = s[i];
        if (is_high_surrogate(unit) && i + 1 < s.size() && is_low_surrogate(s[i + 1])) {
            const char32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            append_utf8(out, cp);
            // The low half was consumed with the high one; without this step it would be seen
            // again as unpaired.
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            if (!on_bad(i)) return false;
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return true;
}

}  // namespace

std::optional<std::u16string> utf8_to_utf16(std::string_view utf8, TextError* error) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto cp = decode_utf8(utf8, pos, error);
        if (!cp) return std::nullopt;
        append_utf16(out, *cp);
    }
    return out;
}

std::optional<std::string> utf16_to_utf8(std::u16string_view utf16, TextError* error) {
    std::string out;
    // Three bytes per unit is the upper bound, since a surrogate pair takes two units but just
    // four bytes.
    out.reserve(utf16.size() * 3);
    const bool ok = walk_utf16(utf16, out, [&](std::size_t index) {
        fail(error, index, "unpaired surrogate");
        return false;
    });
    if (!ok) return std::nullopt;
    return out;
}

std::string utf16_to_utf8_lossy(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    walk_utf16(utf16, out, [](std::size_t) { return true; });
    return out;
}

std::optional<std::string> utf8_to_modified_utf8(std::string_view utf8, TextError* error) {
    // Going through UTF-16 splits characters above U+FFFF into the two surrogates that are then
    // encoded separately, so a four-byte character grows to six bytes.
    const auto utf16 = utf8_to_utf16(utf8, error);
    if (!utf16) return std::nullopt;
    // Modified UTF-8 encodes each UTF-16 unit on its own, and NUL as C0 80.
    std::string out;
    out.reserve(utf8.size() + 8);
    for (const char16_t unit : *utf16) {
        if (unit == 0) {
            // With NUL written this way the result holds no zero byte, so a C string reader does
            // not stop early.
            out.push_back(static_cast<char>(0xC0));
            out.push_back(static_cast<char>(0x80));
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

std::string describe(const TextError& error, std::string_view unit) {
    std::string text(unit);
    text += ' ';
    text += std::to_string(error.offset);
    text += ": ";
    text += error.what;
    return text;
}

}  // namespace te::java_text
