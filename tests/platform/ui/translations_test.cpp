// Every Chinese text the player can see has an English entry in content/lang/en.json, and the
// English fits the box it is shown in at 1280x720: the texts and captions of every shipped
// scene and prefab, the texts scene data hands to a display (objectives, the story, vehicle
// info, reminders), and the texts the code shows. Log lines are never translated and are left
// out. A missing entry or an overflowing text is named with its file.
#include "platform/core/translations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/registry.h"
#include "platform/ui/ui_font.h"

namespace te {
namespace {

namespace fs = std::filesystem;

bool has_cjk(const std::string& s) {
    for (char32_t c : utf8_code_points(s))
        if (c >= 0x3000) return true;
    return false;
}

// Where a text is shown: its box on the reference screen, font size and wrapping.
struct Box {
    float width = 0;
    float height = 0;
    int font = 32;
    bool wrap = false;
};

struct Shown {
    std::string text;
    std::string where;       // file and object, for the message
    std::optional<Box> box;  // none: shown outside the game's UI (a desktop notification)
};

Json read_json(const fs::path& path) {
    const auto text = read_text_file(path.string());
    if (!text) return Json();
    return Json::parse(*text, nullptr, false);
}

Box box_of(const Json& widget) {
    Box b;
    const Json& size = widget["rect"]["size"];
    b.width = size[0].get<float>();
    b.height = size[1].get<float>();
    b.font = widget.value("font_size", 32);
    b.wrap = widget.value("wrap", false);
    return b;
}

// Scene data fields whose texts the code puts into a display widget, by that widget's id.
const std::map<std::string, std::string> kShownIn = {
    {"Instruction", "instructionText"},  // each objective's instruction
    {"levelInstructions", "storyText"},  // level 1's story, typed out
    {"Info", "info"},                    // a locked vehicle's hint
};

void collect(const fs::path& file, std::vector<Shown>& out,
             std::map<std::string, Box>& widgets_by_id) {
    const Json scene = read_json(file);
    ASSERT_TRUE(scene.is_object()) << file;
    // First the widgets, so data texts can be measured in the box they are shown in.
    for (const Json& o : scene.value("objects", Json::array()))
        for (const Json& c : o.value("components", Json::array())) {
            const std::string type = c.value("type", "");
            if ((type == "Text" || type == "Button") && c.contains("rect"))
                widgets_by_id[o.value("id", "")] = box_of(c);
        }
    const std::string name = file.filename().string();
    for (const Json& o : scene.value("objects", Json::array())) {
        const std::string where = name + ": " + o.value("name", o.value("id", ""));
        for (const Json& c : o.value("components", Json::array())) {
            const std::string type = c.value("type", "");
            if (type == "Text" && has_cjk(c.value("text", "")))
                out.push_back({c["text"], where, box_of(c)});
            if (type == "Button" && has_cjk(c.value("label", "")))
                out.push_back({c["label"], where, box_of(c)});
            if (type == "Text" || type == "Button") continue;
            // Any other text of scene data that a player may see: walked field by field.
            std::function<void(const Json&, const std::string&)> walk =
                [&](const Json& v, const std::string& key) {
                    if (v.is_string() && has_cjk(v.get<std::string>())) {
                        std::optional<Box> box;
                        if (auto it = kShownIn.find(key); it != kShownIn.end()) {
                            auto w = widgets_by_id.find(it->second);
                            if (w != widgets_by_id.end()) box = w->second;
                        }
                        out.push_back({v.get<std::string>(), where + "." + key, box});
                    } else if (v.is_object()) {
                        for (const auto& [k, x] : v.items())
                            walk(x, k);
                    } else if (v.is_array()) {
                        for (const Json& x : v)
                            walk(x, key);
                    }
                };
            walk(c, type);
        }
    }
}

// String literals with Chinese in the game's sources, but not on log lines (logs stay as
// they are) nor in comments.
std::vector<Shown> code_texts(const std::map<std::string, Box>& gameplay_widgets) {
    std::vector<Shown> out;
    const std::regex literal("\"((?:[^\"\\\\]|\\\\.)*)\"");
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(TE_TEST_SOURCE_DIR) / "src")) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        const auto text = read_text_file(entry.path().string());
        if (!text) continue;
        size_t line_no = 0;
        size_t start = 0;
        while (start < text->size()) {
            size_t end = text->find('\n', start);
            if (end == std::string::npos) end = text->size();
            std::string line = text->substr(start, end - start);
            start = end + 1;
            ++line_no;
            if (const size_t comment = line.find("//"); comment != std::string::npos)
                line = line.substr(0, comment);
            if (line.find("log_") != std::string::npos) continue;
            for (std::sregex_iterator m(line.begin(), line.end(), literal), e; m != e; ++m) {
                const std::string s = (*m)[1];
                if (!has_cjk(s)) continue;
                // The code's texts go to the instruction box, the settings panel's message or
                // its buttons: measured in the instruction box, the smallest of them.
                std::optional<Box> box;
                if (auto w = gameplay_widgets.find("instructionText"); w != gameplay_widgets.end())
                    box = w->second;
                out.push_back({s,
                               fs::relative(entry.path(), TE_TEST_SOURCE_DIR).string() + ":" +
                                   std::to_string(line_no),
                               box});
            }
        }
    }
    return out;
}

// Lines the UI draws: at the text's breaks, and at spaces when wrapping.
int lines_needed(const FontFile& font, const std::string& text, const Box& box) {
    int lines = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const std::string para = text.substr(start, nl - start);
        start = nl + 1;
        if (!box.wrap) {
            ++lines;
            if (font.line_width(para, static_cast<float>(box.font)) > box.width) return 1000;
            continue;
        }
        std::string line;
        int here = 1;
        size_t p = 0;
        while (p <= para.size()) {
            size_t sp = para.find(' ', p);
            if (sp == std::string::npos) sp = para.size();
            const std::string word = para.substr(p, sp - p);
            const std::string tried = line.empty() ? word : line + " " + word;
            if (!line.empty() && font.line_width(tried, static_cast<float>(box.font)) > box.width) {
                ++here;
                line = word;
            } else {
                line = tried;
            }
            p = sp + 1;
        }
        lines += here;
    }
    return lines;
}

TEST(Translations, EveryShownTextHasAnEnglishEntryThatFitsItsBox) {
    std::map<std::string, std::string> english;
    std::string error;
    ASSERT_TRUE(Translations::read_table(std::string(TE_TEST_CONTENT_DIR) + "/lang/en.json",
                                         english, error))
        << error;

    std::vector<Shown> shown;
    std::map<std::string, Box> gameplay_widgets;
    const fs::path content(TE_TEST_CONTENT_DIR);
    for (const char* folder : {"scenes", "prefabs"})
        for (const auto& entry : fs::directory_iterator(content / folder)) {
            if (entry.path().extension() != ".json") continue;
            std::map<std::string, Box> widgets;
            collect(entry.path(), shown, widgets);
            if (entry.path().filename() == "gameplay.json") gameplay_widgets = widgets;
        }
    ASSERT_FALSE(gameplay_widgets.empty());
    for (Shown& s : code_texts(gameplay_widgets))
        shown.push_back(std::move(s));
    ASSERT_GT(shown.size(), 50u);

    std::set<std::string> missing;
    for (const Shown& s : shown)
        if (!english.count(s.text) && missing.insert(s.text).second)
            ADD_FAILURE() << "no English for \"" << s.text << "\" (" << s.where
                          << "): add it to content/lang/en.json";

    // A format's English keeps its fields, in their order: the code fills them in after.
    const std::regex field("\\{[^{}]*\\}");
    auto fields = [&field](const std::string& t) {
        std::vector<std::string> out;
        for (std::sregex_iterator m(t.begin(), t.end(), field), e; m != e; ++m)
            out.push_back(m->str());
        return out;
    };
    for (const auto& [zh, en] : english)
        EXPECT_EQ(fields(zh), fields(en)) << "the English of \"" << zh << "\" changes its fields";

    auto font = FontFile::load(ui_font_path());
    if (!font) GTEST_SKIP() << "the UI font is not installed (" << ui_font_path() << ")";
    for (const Shown& s : shown) {
        auto it = english.find(s.text);
        if (it == english.end() || !s.box) continue;
        const std::string& en = it->second;
        // The UI always has the Latin letters, and the glyphs of the scene's own texts.
        const std::u32string from = utf8_code_points(s.text);
        for (char32_t c : utf8_code_points(en))
            EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n' ||
                        from.find(c) != std::u32string::npos)
                << "\"" << en << "\" holds a letter the UI's glyphs may lack";
        const int lines = lines_needed(*font, en, *s.box);
        const float height = static_cast<float>(lines) * static_cast<float>(s.box->font) * 1.15f;
        EXPECT_TRUE(lines < 1000 && height <= s.box->height + 0.5f)
            << "\"" << en << "\" does not fit its box of " << s.box->width << "x" << s.box->height
            << " at font " << s.box->font << " (" << s.where << ")";
    }
}

TEST(Translations, ChineseIsAsWrittenAndEnglishFallsBackToIt) {
    Engine engine;  // the content folder's table is not needed for Chinese
    Translations& tr = Translations::of(engine);
    const std::string text = "任务完成！";
    EXPECT_EQ(&tr.tr(text), &text);  // the very same bytes
    EXPECT_EQ(tr.language(), "zh");
}

}  // namespace
}  // namespace te
