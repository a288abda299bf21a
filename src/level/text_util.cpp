/*
 * Formats numbers, converts floats to int within range and cuts story text into typing steps. The
 * functions share no state, and the steps joined in order give back the original text.
 */
#include "level/text_util.h"

#include <cmath>
#include <limits>

std::string TwoDigits(int value) {
    // Widened first, because negating the lowest int would overflow an int. For example, 5 gives
    // "05", -1 gives "-01" and 123 stays "123".
    const long long v = value;
    const long long magnitude = v < 0 ? -v : v;
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

int TruncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // The largest int rounds up to 2147483648 as a float, so equality must be caught here too:
    // casting that value would be undefined.
    if (value >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

std::vector<std::string> TypingSteps(const std::string& text) {
    std::vector<std::string> steps;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
        }
        bool whole = i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k) {
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        // A broken sequence advances by one byte, so a text ending in E2 82 yields two one-byte
        // steps. Leads from F5 up were given length 3 above and are cut back here.
        if (!whole || lead >= 0xF5 || (lead >= 0x80 && lead < 0xC2)) length = 1;
        if (length == 4) steps.emplace_back();  // the first half of the pair adds nothing yet
        steps.push_back(text.substr(i, length));
        i += length;
    }
    return steps;
}
