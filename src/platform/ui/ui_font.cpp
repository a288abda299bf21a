/*
 * Decodes UTF-8, gathers the characters a scene shows and measures text straight from a TrueType
 * file with stb_truetype. scene_code_points and line_width both run their texts through
 * utf8_code_points, so broken bytes count as U+FFFD in either. FontFile keeps the file's bytes
 * beside the parsed font data, which points into them, so the bytes must stay in place and
 * unchanged while the font is in use.
 */
#include "platform/ui/ui_font.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/files.h"
#include "platform/core/scene.h"
#include "platform/core/ui.h"

// Our own private copy of the font reader: Dear ImGui carries its own, and the two must not
// meet at link time.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace te {

std::string ui_font_path() {
    if (const char* env = std::getenv("TYCOON_UI_FONT"); env && *env) return env;
    return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
}

std::u32string utf8_code_points(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80           ? 0
                    : (c >> 5) == 0x6  ? 1
                    : (c >> 4) == 0xE  ? 2
                    : (c >> 3) == 0x1E ? 3
                                       : -1;
        // A stray continuation byte, or a sequence cut off by the end of the text, costs one byte
        // and gives one U+FFFD.
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: for C3 A9, extra is 1 and C3 & 1F gives 3, then
        // (3 << 6) | 29 gives E9.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, so a valid character right after the break is still
            // decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::vector<char32_t> scene_code_points(const Scene& scene) {
    std::vector<char32_t> out;
    auto add = [&](const std::string& text) {
        for (char32_t c : utf8_code_points(text))
            out.push_back(c);
    };
    for (const auto& o : scene.objects()) {
        if (o->is_destroyed()) continue;
        for (auto* t : o->get_components<Text>())
            add(t->text);
        for (auto* b : o->get_components<Button>())
            add(b->label);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

struct FontFile::Info {
    stbtt_fontinfo font;
};

FontFile::~FontFile() = default;

std::unique_ptr<FontFile> FontFile::load(const std::string& path) {
    auto bytes = read_file(path, nullptr, 64u << 20);  // CJK fonts run to several megabytes
    if (!bytes) return nullptr;
    std::unique_ptr<FontFile> f(new FontFile());
    f->bytes_ = std::move(*bytes);
    f->info_ = std::make_unique<Info>();
    // Index 0 picks the first face of a collection (.ttc); a negative offset means the data is not
    // a font.
    const int offset = stbtt_GetFontOffsetForIndex(f->bytes_.data(), 0);
    if (f->bytes_.empty() || offset < 0 ||
        !stbtt_InitFont(&f->info_->font, f->bytes_.data(), offset))
        return nullptr;
    return f;
}

// Glyph 0 is the font's "missing character" shape, so it counts as absent.
bool FontFile::has_glyph(char32_t cp) const {
    return stbtt_FindGlyphIndex(&info_->font, static_cast<int>(cp)) != 0;
}

float FontFile::line_width(std::string_view text, float pixel_height) const {
    // Advances are in font units. If the font's ascent to descent spans 2000 units, a height of 20
    // gives a scale of 0.01, and an advance of 1000 adds 10 pixels. Kerning is not added.
    const float scale = stbtt_ScaleForPixelHeight(&info_->font, pixel_height);
    float width = 0;
    for (char32_t cp : utf8_code_points(text)) {
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&info_->font, static_cast<int>(cp), &advance, &bearing);
        width += static_cast<float>(advance) * scale;
    }
    return width;
}

}  // namespace te
