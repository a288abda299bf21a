/*
 * Checks the conversions between UTF-8, UTF-16 and the modified UTF-8 that JNI uses. Valid texts
 * must survive both directions unchanged. Broken input is refused with the offset where the bad
 * sequence starts, counted in units of the input: bytes for UTF-8, char16_t for UTF-16. The lossy
 * conversion replaces what it cannot convert instead of refusing it.
 */
#include "platform/java/java_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;
using te::java_text::TextError;

std::string bytes(std::u8string_view text) {
    return {text.begin(), text.end()};
}

// Each text against the UTF-16 the compiler makes of the same literal, so the converter is not
// checked against itself.
struct RoundTrip {
    const char* label;
    std::string utf8;
    std::u16string utf16;
};

TEST(JavaText, ValidTextsConvertBothWaysUnchanged) {
    // The text with a NUL is built with an explicit length, or it would end at the NUL. The edges
    // case takes the last and first code points around each change of UTF-8 length, such as U+07FF
    // with two bytes and U+0800 with three, and both neighbours of the surrogate range.
    const RoundTrip cases[] = {
        {"empty", "", u""},
        {"ascii", "StartGame", u"StartGame"},
        {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two-byte", bytes(u8"Café"), u"Café"},
        {"chinese", bytes(u8"JavaObject异常"), u"JavaObject异常"},
        {"chinese with punctuation", bytes(u8"有参奖励发放!"), u"有参奖励发放!"},
        {"outside the BMP", bytes(u8"🚀𠀀"), u"🚀𠀀"},
        {"edges", bytes(u8"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF"),
         u"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto utf16 = te::java_text::utf8_to_utf16(c.utf8);
        ASSERT_TRUE(utf16.has_value());
        EXPECT_EQ(*utf16, c.utf16);
        const auto utf8 = te::java_text::utf16_to_utf8(c.utf16);
        ASSERT_TRUE(utf8.has_value());
        EXPECT_EQ(*utf8, c.utf8);
        // On valid input the lossy conversion must agree with the strict one and replace nothing.
        EXPECT_EQ(te::java_text::utf16_to_utf8_lossy(c.utf16), c.utf8);
    }
}

// The offset marks the lead byte of the bad sequence, not the byte where decoding stopped:
// "ok\xE5\xBC" breaks off at its end, but reports 2.
TEST(JavaText, BrokenUtf8IsRefusedWithItsOffset) {
    struct Case {
        const char* label;
        std::string_view text;
        std::size_t offset;
    };
    // Some of these have a well-formed bit pattern and fail on their value: E0 80 80 would be
    // U+0000 in three bytes, F0 8F BF BF would be U+FFFF in four, ED A0 80 is the surrogate
    // U+D800, and F4 90 80 80 is U+110000.
    const Case cases[] = {
        {"lone continuation", "ab\x80"sv, 2},
        {"invalid lead C0", "\xC0\x80"sv, 0},
        {"invalid lead C1", "\xC1\xBF"sv, 0},
        {"invalid lead F5", "\xF5\x80\x80\x80"sv, 0},
        {"invalid lead FF", "x\xFF"sv, 1},
        {"truncated at end", "ok\xE5\xBC"sv, 2},
        {"truncated by ASCII", "\xE5\xBCz"sv, 0},
        {"overlong three-byte", "\xE0\x80\x80"sv, 0},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF"sv, 0},
        {"encoded surrogate", "\xED\xA0\x80"sv, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80"sv, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TextError error;
        EXPECT_FALSE(te::java_text::utf8_to_utf16(c.text, &error).has_value());
        EXPECT_EQ(error.offset, c.offset);
        EXPECT_FALSE(error.what.empty());
        EXPECT_FALSE(te::java_text::utf8_to_modified_utf8(c.text).has_value());
    }
}

TEST(JavaText, UnpairedSurrogatesAreRefusedOrReplaced) {
    struct Case {
        const char* label;
        std::u16string text;
        std::size_t offset;
        std::string lossy;
    };
    const Case cases[] = {
        {"lone high at end", u"ab" + std::u16string(1, char16_t(0xD83D)), 2, bytes(u8"ab\uFFFD")},
        {"lone low", std::u16string(1, char16_t(0xDE80)) + u"x", 0, bytes(u8"\uFFFDx")},
        {"high then text", std::u16string(1, char16_t(0xD83D)) + u"中", 0, bytes(u8"\uFFFD中")},
        {"reversed pair", std::u16string{char16_t(0xDE80), char16_t(0xD83D)}, 0,
         bytes(u8"\uFFFD\uFFFD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TextError error;
        EXPECT_FALSE(te::java_text::utf16_to_utf8(c.text, &error).has_value());
        EXPECT_EQ(error.offset, c.offset);
        EXPECT_EQ(te::java_text::utf16_to_utf8_lossy(c.text), c.lossy);
    }
}

TEST(JavaText, ModifiedUtf8SplitsSupplementaryCharactersAndEscapesNul) {
    EXPECT_EQ(te::java_text::utf8_to_modified_utf8("com.android.boot.faker.AndroidHelper"),
              "com.android.boot.faker.AndroidHelper");
    EXPECT_EQ(te::java_text::utf8_to_modified_utf8(bytes(u8"类")), bytes(u8"类"));
    // NUL becomes the two bytes C0 80, so the result holds no zero byte that would end a C string
    // early. The expected literal is split because "b" would otherwise be read as part of the hex
    // escape.
    EXPECT_EQ(te::java_text::utf8_to_modified_utf8(std::string("a\0b", 3)),
              "a\xC0\x80"
              "b");
    // U+1F680 is D83D DE80 in UTF-16; each half becomes three bytes.
    EXPECT_EQ(te::java_text::utf8_to_modified_utf8(bytes(u8"🚀")), "\xED\xA0\xBD\xED\xBA\x80");
}

}  // namespace
