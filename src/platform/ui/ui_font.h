#pragma once
// The UI font: a CJK system font (WenQuanYi Micro Hei, Debian's fonts-wqy-microhei) that also
// carries Latin letters and digits, and the code points of the texts the game shows.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace te {

class Scene;

// Where the font is looked for: $TYCOON_UI_FONT, then the Debian package's file.
std::string ui_font_path();

// UTF-8 to code points; broken sequences read as U+FFFD.
std::u32string utf8_code_points(std::string_view text);

// Every code point in the texts and button captions of a scene, sorted, without duplicates.
std::vector<char32_t> scene_code_points(const Scene& scene);

class FontFile {
  public:
    // nullptr when the file is missing or not a font.
    static std::unique_ptr<FontFile> load(const std::string& path);
    ~FontFile();
    bool has_glyph(char32_t code_point) const;
    // The width of one line of `text` drawn `pixel_height` tall, as the UI draws it.
    float line_width(std::string_view text, float pixel_height) const;
    const std::vector<unsigned char>& bytes() const { return bytes_; }

  private:
    FontFile() = default;
    struct Info;
    std::vector<unsigned char> bytes_;
    std::unique_ptr<Info> info_;
};

}  // namespace te
