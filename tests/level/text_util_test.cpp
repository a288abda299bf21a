// The story typer's steps and the timer's digits.
#include "level/text_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;

TEST(TypingSteps, OnePiecePerSixteenBitUnit) {
    struct Case {
        const char* what;
        std::string text;
        Steps steps;
    };
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"ascii", "ab", {"a", "b"}},
        {"two and three bytes", "\xC3\xA9\xE4\xBD\xA0", {"\xC3\xA9", "\xE4\xBD\xA0"}},
        // Outside the basic plane: an empty first half, the character on the second step.
        {"four bytes", "a\xF0\x9F\x98\x80", {"a", "", "\xF0\x9F\x98\x80"}},
        {"cut short at the end", "a\xE4\xBD", {"a", "\xE4", "\xBD"}},
        {"stray continuation", "\x80x", {"\x80", "x"}},
        {"overlong lead", "\xC0\xAF", {"\xC0", "\xAF"}},
        {"lead past the range", "\xF5\x80\x80\x80", {"\xF5", "\x80", "\x80", "\x80"}},
        {"lead without its continuation",
         "\xE4"
         "a",
         {"\xE4", "a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypingSteps(c.text), c.steps) << c.what;
        std::string joined;
        for (const std::string& piece : TypingSteps(c.text))
            joined += piece;
        EXPECT_EQ(joined, c.text) << c.what << ": the steps add up to the text";
    }
}

TEST(TimerDigits, TwoDigitsAndTruncation) {
    EXPECT_EQ(TwoDigits(0), "00");
    EXPECT_EQ(TwoDigits(7), "07");
    EXPECT_EQ(TwoDigits(59), "59");
    EXPECT_EQ(TwoDigits(120), "120");
    EXPECT_EQ(TwoDigits(-1), "-01");
    EXPECT_EQ(TwoDigits(std::numeric_limits<int>::min()), "-2147483648");

    EXPECT_EQ(TruncateToInt(2.9f), 2);
    EXPECT_EQ(TruncateToInt(-2.9f), -2);
    EXPECT_EQ(TruncateToInt(std::nanf("")), 0);
    EXPECT_EQ(TruncateToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(TruncateToInt(-1e20f), std::numeric_limits<int>::min());
}

}  // namespace
