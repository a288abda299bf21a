// The UI font has a glyph for every character the game can show: the texts of every shipped
// scene and every text written into the game's code.
#include "platform/ui/ui_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/registry.h"
#include "support/engine_test.h"

namespace te {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void strings_of(const Json& j, std::set<char32_t>& out) {
    if (j.is_string()) {
        for (char32_t c : utf8_code_points(j.get<std::string>()))
            if (c >= 0x80) out.insert(c);
    } else if (j.is_structured()) {
        for (const auto& v : j)
            strings_of(v, out);
    }
}

// Non-ASCII characters of every scene file's strings and the Chinese of every source file.
std::map<char32_t, std::string> shipped_characters() {
    std::map<char32_t, std::string> where;
    for (const auto& e : fs::recursive_directory_iterator(TE_TEST_CONTENT_DIR)) {
        if (e.path().extension() != ".json") continue;
        std::set<char32_t> cps;
        strings_of(Json::parse(read(e.path())), cps);
        for (char32_t c : cps)
            where.emplace(c, e.path().string());
    }
    for (const auto& e : fs::recursive_directory_iterator(TE_TEST_SOURCE_DIR "/src")) {
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        // In code, the Chinese texts (comments may hold other typography).
        for (char32_t c : utf8_code_points(read(e.path())))
            if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF))
                where.emplace(c, e.path().string());
    }
    return where;
}

TEST(UiFont, EveryShippedTextHasItsGlyphs) {
    auto font = FontFile::load(ui_font_path());
    if (!font) GTEST_SKIP() << "the UI font is not installed (" << ui_font_path() << ")";
    const auto chars = shipped_characters();
    ASSERT_FALSE(chars.empty()) << "no Chinese text found: the walk is looking in the wrong place";
    for (char32_t c = 0x20; c < 0x7F; ++c)
        EXPECT_TRUE(font->has_glyph(c)) << "ASCII " << int(c);
    for (const auto& [c, file] : chars)
        EXPECT_TRUE(font->has_glyph(c))
            << "U+" << std::hex << static_cast<unsigned>(c) << " in " << file;
    // The check can fail: a private-use character is in no font.
    EXPECT_FALSE(font->has_glyph(0xE000));
}

TEST(UiFont, Utf8DecodesAndMarksBrokenSequences) {
    struct Case {
        const char* text;
        std::u32string code_points;
    };
    const Case cases[] = {
        {"Go 1", U"Go 1"},
        {"\xe6\x94\xbe\xe6\x85\xa2", U"\u653e\u6162"},  // 放慢
        {"\xe6\x94", U"\uFFFD\uFFFD"},                  // cut off
        {"a\x80z", U"a\uFFFDz"},                        // stray continuation byte
        {"\xc3(", U"\uFFFD("},                          // bad continuation
        {"\xf0\x9f\x9a\x97", U"\U0001F697"},            // four bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_code_points(c.text), c.code_points) << c.text;
}

class UiFontScene : public test::EngineTest {};

TEST_F(UiFontScene, SceneCodePointsCoverTextsAndCaptions) {
    load(R"({"objects": [
        {"id": "c", "name": "Canvas", "components": [{"type": "Canvas"}]},
        {"id": "t", "name": "T", "parent": "c", "components": [{"type": "Text", "text": "飞机 ok"}]},
        {"id": "b", "name": "B", "parent": "c", "active": false,
         "components": [{"type": "Button", "label": "重试"}]}]})");
    const auto cps = scene_code_points(scene());
    for (char32_t c : std::u32string(U"飞机 ok重试"))
        EXPECT_NE(std::find(cps.begin(), cps.end(), c), cps.end());
    EXPECT_TRUE(std::is_sorted(cps.begin(), cps.end()));
}

}  // namespace
}  // namespace te
