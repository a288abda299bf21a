#pragma once
// The content check behind `tycoon-express --check-content`: every scene of the build list is
// built (not started) with the game's types, and every model, texture, sound and font it
// names is found and read through the loader the game reads it with, so the check never
// passes what the game would refuse. Nothing is written, so a player's progress is never touched.
#include <string>
#include <vector>

namespace te {
class Engine;
}

struct ContentReport {
    std::vector<std::string> problems;  // each names the file, the object and the field
    int scenes = 0;
    int models = 0;    // model files read whole (built-in shapes are not counted)
    int sounds = 0;    // distinct clips decoded
    int pictures = 0;  // distinct textures and sprites decoded
    bool ok() const { return problems.empty(); }
};

// Needs the game's types registered. `font_file` is the UI font that texts need (empty: not
// checked).
ContentReport check_content(te::Engine& engine, const std::string& font_file);

// The CJK font the windowed UI draws with.
const char* default_ui_font();
