#include "platform/core/json_text.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace te {
namespace {

// Builds the document like the library's own parser, stopping at the first level too deep.
class DepthLimitedParser : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

  public:
    DepthLimitedParser(Json& doc, int max_depth) : Base(doc), max_depth_(max_depth) {}
    bool start_object(std::size_t n) { return enter() && Base::start_object(n); }
    bool start_array(std::size_t n) { return enter() && Base::start_array(n); }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }
    bool too_deep() const { return too_deep_; }

  private:
    bool enter() {
        too_deep_ = ++depth_ > max_depth_;
        return !too_deep_;
    }
    int max_depth_;
    int depth_ = 0;
    bool too_deep_ = false;
};

// A direct reader for documents the library's parser would take as they are. It builds the same
// values (an integer without a sign is unsigned, one too large for its type is a double; the
// last of two equal keys wins) about three times faster than the library's lexer, which copies
// every character for its messages. On anything it does not take plainly (any error, a \u
// escape, a byte-order mark, nesting too deep, a number's digits past a short buffer or out of
// a double's range, a decimal point other than '.') it gives up and the library reads the text
// again, so what is refused and every message stay the library's.
class DirectReader {
  public:
    DirectReader(std::string_view text, int max_depth)
        : p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth) {}

    bool document(Json& out) {
        skip_space();
        if (!value(out, 0)) return false;
        skip_space();
        return p_ == end_;
    }

  private:
    void skip_space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    bool value(Json& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                return object(out, depth + 1);
            case '[':
                return array(out, depth + 1);
            case '"': {
                out = Json::string_t();
                return string(out.get_ref<Json::string_t&>());
            }
            case 't':
                out = true;
                return literal("true");
            case 'f':
                out = false;
                return literal("false");
            case 'n':
                out = nullptr;
                return literal("null");
            default:
                return number(out);
        }
    }

    bool object(Json& out, int depth) {
        if (depth > max_depth_) return false;
        ++p_;
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        skip_space();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::string key;
        for (;;) {
            if (p_ == end_ || *p_ != '"') return false;
            key.clear();
            if (!string(key)) return false;
            skip_space();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skip_space();
            // The last of two equal keys wins, as in the library's documents.
            if (!value(members.try_emplace(std::move(key)).first->second, depth)) return false;
            skip_space();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
            skip_space();
        }
    }

    bool array(Json& out, int depth) {
        if (depth > max_depth_) return false;
        ++p_;
        out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        skip_space();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            if (!value(items.emplace_back(), depth)) return false;
            skip_space();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
            skip_space();
        }
    }

    // At the opening quote. UTF-8 is checked as the library checks it: well-formed sequences
    // only (no overlong forms, no surrogates, nothing past U+10FFFF).
    bool string(std::string& out) {
        ++p_;
        for (;;) {
            const char* run = p_;
            while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x20 && *p_ != '"' &&
                   *p_ != '\\' && static_cast<unsigned char>(*p_) < 0x80)
                ++p_;
            out.append(run, p_);
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++p_ == end_) return false;
                char e = 0;
                switch (*p_) {
                    case '"':
                        e = '"';
                        break;
                    case '\\':
                        e = '\\';
                        break;
                    case '/':
                        e = '/';
                        break;
                    case 'b':
                        e = '\b';
                        break;
                    case 'f':
                        e = '\f';
                        break;
                    case 'n':
                        e = '\n';
                        break;
                    case 'r':
                        e = '\r';
                        break;
                    case 't':
                        e = '\t';
                        break;
                    default:
                        return false;  // \u and anything else
                }
                out.push_back(e);
                ++p_;
                continue;
            }
            const char* sequence = p_;
            if (!utf8_sequence()) return false;
            out.append(sequence, p_);
        }
    }

    bool utf8_sequence() {
        const auto lead = static_cast<unsigned char>(*p_);
        int follow = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end_ - p_ <= follow) return false;
        for (int i = 1; i <= follow; ++i) {
            const auto b = static_cast<unsigned char>(p_[i]);
            if (b < low || b > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        p_ += follow + 1;
        return true;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    bool number(Json& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !digit(*p_)) return false;
        std::uint64_t magnitude = 0;
        bool fits = true;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && digit(*p_)) {
                const auto d = static_cast<std::uint64_t>(*p_ - '0');
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
                    fits = false;
                else
                    magnitude = magnitude * 10 + d;
                ++p_;
            }
        }
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_))
                ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_))
                ++p_;
        }
        if (integral && fits) {
            constexpr auto most_negative =
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
            if (!negative) {
                out = static_cast<Json::number_unsigned_t>(magnitude);
                return true;
            }
            if (magnitude <= most_negative) {
                out = static_cast<Json::number_integer_t>(
                    magnitude == most_negative ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(magnitude));
                return true;
            }
        }
        // A fraction, an exponent or an integer too large: a double, read as the library reads
        // it (strtod in the C locale's notation).
        char digits[64];
        const auto length = static_cast<size_t>(p_ - start);
        if (length >= sizeof digits || !point_is_dot_) return false;
        std::memcpy(digits, start, length);
        digits[length] = '\0';
        errno = 0;
        char* stop = nullptr;
        const double x = std::strtod(digits, &stop);
        if (stop != digits + length || errno != 0 || !std::isfinite(x)) return false;
        out = x;
        return true;
    }

    const char* p_;
    const char* end_;
    int max_depth_;
    bool point_is_dot_ =
        std::localeconv()->decimal_point[0] == '.' && std::localeconv()->decimal_point[1] == '\0';
};

}  // namespace

std::optional<Json> parse_json_text(std::string_view text, int max_depth, std::string& error) {
    // The parser takes a NUL byte for the end of the text and would accept whatever follows.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        error = "a NUL byte at offset " + std::to_string(nul);
        return std::nullopt;
    }
    Json doc;
    if (DirectReader(text, max_depth).document(doc)) return doc;
    doc = Json();
    DepthLimitedParser parser(doc, max_depth);
    try {
        if (!Json::sax_parse(text, &parser) || parser.too_deep()) {
            error = parser.too_deep()
                        ? "nested deeper than " + std::to_string(max_depth) + " levels"
                        : "not a JSON document";
            return std::nullopt;
        }
    } catch (const Json::exception& e) {
        // Syntax errors, and numbers too large for a double ("number overflow").
        error = e.what();
        return std::nullopt;
    }
    return doc;
}

}  // namespace te
