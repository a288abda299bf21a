#include "platform/core/json_text.h"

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

}  // namespace

std::optional<Json> parse_json_text(std::string_view text, int max_depth, std::string& error) {
    // The parser takes a NUL byte for the end of the text and would accept whatever follows.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        error = "a NUL byte at offset " + std::to_string(nul);
        return std::nullopt;
    }
    Json doc;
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
