#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/json_text.h"

namespace te {
namespace {

// Equal in kind as well as in value: the library calls 1u, 1 and 1.0 equal, and -0.0 equal to
// 0.0, but a field read as unsigned or a sign kept in a dump tells them apart.
::testing::AssertionResult same_document(const Json& a, const Json& b, const std::string& at) {
    if (a.type() != b.type())
        return ::testing::AssertionFailure()
               << at << ": " << a.type_name() << " against " << b.type_name() << " (" << a.dump()
               << " / " << b.dump() << ")";
    switch (a.type()) {
        case Json::value_t::object: {
            if (a.size() != b.size())
                return ::testing::AssertionFailure()
                       << at << ": " << a.size() << " members against " << b.size();
            auto ib = b.begin();
            for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
                if (ia.key() != ib.key())
                    return ::testing::AssertionFailure()
                           << at << ": key " << ia.key() << " against " << ib.key();
                auto r = same_document(ia.value(), ib.value(), at + "." + ia.key());
                if (!r) return r;
            }
            return ::testing::AssertionSuccess();
        }
        case Json::value_t::array: {
            if (a.size() != b.size())
                return ::testing::AssertionFailure()
                       << at << ": " << a.size() << " items against " << b.size();
            for (size_t i = 0; i < a.size(); ++i) {
                auto r = same_document(a[i], b[i], at + "[" + std::to_string(i) + "]");
                if (!r) return r;
            }
            return ::testing::AssertionSuccess();
        }
        case Json::value_t::number_float:
            if (std::bit_cast<std::uint64_t>(a.get<double>()) !=
                std::bit_cast<std::uint64_t>(b.get<double>()))
                return ::testing::AssertionFailure()
                       << at << ": " << a.dump() << " against " << b.dump();
            return ::testing::AssertionSuccess();
        default:
            if (a != b)
                return ::testing::AssertionFailure()
                       << at << ": " << a.dump() << " against " << b.dump();
            return ::testing::AssertionSuccess();
    }
}

// What the library's own parser makes of a text, or its message.
struct Reference {
    bool ok = false;
    Json doc;
    std::string error;
};
Reference library_read(const std::string& text) {
    Reference r;
    try {
        r.doc = Json::parse(text);
        r.ok = true;
    } catch (const Json::exception& e) {
        r.error = e.what();
    }
    return r;
}

// Every document reads as the library reads it, down to the kind of each number; texts it
// refuses are refused with its message.
TEST(JsonText, ReadsAndRefusesAsTheLibrary) {
    const std::vector<std::string> texts = {
        // numbers at and past the edges of their kinds
        "0", "-0", "7", "-7", "18446744073709551615", "18446744073709551616", "9223372036854775807",
        "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
        "123456789012345678901234567890", "1.5", "-0.0", "0.1", "1e2", "1E+2", "2.5e-3", "1e-400",
        "-1e-400", "1e308", "4.9e-324",
        "0.10000000000000000555111512312578270211815834045410156250000000000000001", "1e400",
        "-1e400", "01", "-01", "1.", ".5", "-", "+1", "1e", "1e+", "0x10", "1.5.5", "--1",
        // strings: escapes, UTF-8 as it must be and as it must not be
        R"("")", R"("plain")", R"("a\"b\\c\/d\be\ff\ng\rh\ti")", R"("\u00e9\u4e2d")",
        R"("\ud83d\ude00")", R"("\ud800")", R"("\x")", "\"\x7f\"", "\"\x1f\"", "\"tab\there\"",
        "\"中文 – ok\"", "\"\xF0\x9F\x98\x80\"", "\"\xC2\x80\"", "\"\xC1\xBF\"", "\"\xC0\x80\"",
        "\"\xE0\x9F\xBF\"", "\"\xE0\xA0\x80\"", "\"\xED\x9F\xBF\"", "\"\xED\xA0\x80\"",
        "\"\xEF\xBF\xBF\"", "\"\xF0\x8F\xBF\xBF\"", "\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"",
        "\"\xF5\x80\x80\x80\"", "\"\xE4\xB8\"", "\"\xE4\xB8", "\"\x80\"", "\"unclosed",
        // containers, members, literals, space
        "{}", "[]", " { } ", "[[]]", R"({"a":1,"a":[2],"b":{}})", R"({"a":{"x":1},"a":2})",
        R"({"z":1,"a":2,"m":[true,false,null]})", " \t\r\n[ 1 ,\n2\t]\r\n", "[1,]", "[,1]",
        R"({"a" 1})", R"({"a":1,})", R"({1:2})", "{\"a\":1", "[1", "[1] x", "[1][2]", "tru", "true",
        "false", "null", "nul", "True", "\xEF\xBB\xBF[1]", "\xEF\xBB[1]", "", "   ", "/* no */ 1"};
    for (const std::string& text : texts) {
        SCOPED_TRACE("text: " + text);
        const Reference want = library_read(text);
        std::string error;
        const std::optional<Json> got = parse_json_text(text, 64, error);
        ASSERT_EQ(got.has_value(), want.ok) << error;
        if (want.ok)
            EXPECT_TRUE(same_document(*got, want.doc, "$"));
        else
            EXPECT_EQ(error, want.error);
    }
}

TEST(JsonText, DepthLimitCountsEveryOpenContainer) {
    auto nested = [](int levels, const char* inside) {
        std::string s;
        for (int i = 0; i < levels; ++i)
            s += i % 2 ? "{\"k\":" : "[";
        s += inside;
        for (int i = levels - 1; i >= 0; --i)
            s += i % 2 ? "}" : "]";
        return s;
    };
    std::string error;
    EXPECT_TRUE(parse_json_text(nested(8, "1"), 8, error)) << error;
    EXPECT_TRUE(parse_json_text(nested(7, "[]"), 8, error)) << error;
    EXPECT_FALSE(parse_json_text(nested(8, "[]"), 8, error));
    EXPECT_EQ(error, "nested deeper than 8 levels");
    EXPECT_FALSE(parse_json_text(nested(9, "1"), 8, error));
    EXPECT_EQ(error, "nested deeper than 8 levels");
    // Too deep and broken further on: the depth is what is met first.
    EXPECT_FALSE(parse_json_text(nested(9, "1") + "]", 8, error));
    EXPECT_EQ(error, "nested deeper than 8 levels");
}

// The files the game ships, scenes and models, read exactly as the library reads them.
TEST(JsonText, ShippedFilesReadAsTheLibraryReadsThem) {
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TE_TEST_CONTENT_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".json" && ext != ".gltf")) continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const Reference want = library_read(text.str());
        ASSERT_TRUE(want.ok) << want.error;
        std::string error;
        const std::optional<Json> got = parse_json_text(text.str(), 256, error);
        ASSERT_TRUE(got) << error;
        EXPECT_TRUE(same_document(*got, want.doc, "$"));
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace te
