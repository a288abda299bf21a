#pragma once
// Small text helpers of the level flow: the story typer's steps and the timer's digits.
#include <string>
#include <vector>

// "{0:00}" of a whole number: at least two digits, the sign in front ("-01").
std::string TwoDigits(int value);

// Truncation toward zero that stays defined for values no int can hold (NaN reads 0).
int TruncateToInt(float value);

// The UTF-8 text split into the pieces that appear one 16-bit unit at a time: a character
// outside the basic plane takes two units, so it shows on the second of two steps (the first
// step is empty). A byte that starts no whole character is a piece of its own.
std::vector<std::string> TypingSteps(const std::string& text);
