/*
 * Walks the scenes of the build list, builds the objects of each without starting them, and asks
 * the engine's loaders for the models, pictures and sounds that the component kinds known here
 * name. check_content keeps one Checker for the whole run and sets its file and label before
 * handing over an object, because problem() builds its message from them. The Checker's maps carry
 * the loaders' answers from scene to scene, so a name used by many objects is read once but
 * reported at each place that uses it. Refusals gather in the report while the walk goes on; a
 * build list that fails to load ends it early.
 */
#include "game/content_check.h"

#include <map>
#include <string>
#include <vector>

#include "level/velk_game_controller.h"
#include "platform/assets/mesh_data.h"
#include "platform/assets/sound_data.h"
#include "platform/core/audio.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/scene_loader.h"
#include "platform/core/ui.h"

namespace {

// The empty test must come first, since back() may not be called on an empty string. An empty dir
// leaves rel relative instead of rooting it at "/"; "data" and "data/" both turn "a.png" into
// "data/a.png".
std::string join(const std::string& dir, const std::string& rel) {
    return dir.empty() || dir.back() == '/' ? dir + rel : dir + "/" + rel;
}

bool ends_with(const std::string& s, const char* tail) {
    const std::string t(tail);
    // Without the size test the unsigned subtraction would wrap round for a name shorter than the
    // tail. Case counts: "a.WAV" does not end with ".wav".
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Every file is read once, through the loader the game reads it with; what it said is kept.
struct Checker {
    // Engine and report are held by reference, so both must outlive the Checker.
    Checker(te::Engine& e, ContentReport& r, std::string dir)
        : engine(e), report(r), content(std::move(dir)) {}
    te::Engine& engine;
    ContentReport& report;
    std::string content;
    std::string file;   // the scene file being checked, as the build list names it
    std::string label;  // the object being checked, as the loader names it
    std::map<std::string, std::string> models_read;  // name -> the loader's refusal, or empty
    std::map<std::string, std::string> clips_read;
    std::map<std::string, std::string> pictures_read;
    // Set by the first text of any scene and never cleared, as the font is checked once, after the
    // last scene.
    bool any_text = false;

    void problem(const std::string& field, const std::string& what) {
        report.problems.push_back(file + ": object " + label + ", field '" + field + "': " + what);
    }

    // The loader's answer for `name`, asked once.
    template <class Load>
    const std::string& read_once(std::map<std::string, std::string>& seen, const std::string& name,
                                 int& count, Load load) {
        // An empty answer means the loader accepted the file. Refusals are stored as well, so a
        // bad file is not tried again, and the count rises only on a first read that succeeds. The
        // returned reference stays good while later names are added, because a std::map does not
        // move its entries.
        auto it = seen.find(name);
        if (it != seen.end()) return it->second;
        std::string why = load();
        if (why.empty()) ++count;
        return seen.emplace(name, std::move(why)).first->second;
    }

    void mesh(const std::string& name) {
        // Built-in shapes have no file behind them, so they are neither looked up nor counted.
        if (te::is_builtin_mesh(name)) return;
        const std::string& why = read_once(models_read, name, report.models, [&] {
            std::string error;
            return te::load_model(join(content, name), error) ? std::string() : error;
        });
        if (!why.empty()) problem("MeshRenderer.mesh", "model '" + name + "': " + why);
    }

    void picture(const std::string& field, const std::string& path) {
        // No path means the component uses no picture, which is not a problem.
        if (path.empty()) return;
        const std::string& why = read_once(pictures_read, path, report.pictures, [&] {
            std::string error;
            return te::load_image(join(content, path), error) ? std::string() : error;
        });
        if (!why.empty()) problem(field, "picture '" + path + "': " + why);
    }

    // A clip named "engine" is sounds/engine.wav or .ogg, the first that is there, as the
    // mixer looks for it; a name with an extension is a path.
    void clip(const std::string& field, const std::string& name) {
        if (name.empty()) return;
        // The answer is kept under the name as the scene writes it, not under the path that was
        // found.
        const std::string& why = read_once(clips_read, name, report.sounds, [&] {
            std::vector<std::string> paths;  // inside the content folder
            if (ends_with(name, ".wav") || ends_with(name, ".ogg")) {
                paths.push_back(name);
            } else {
                paths.push_back("sounds/" + name + ".wav");
                paths.push_back("sounds/" + name + ".ogg");
            }
            for (const std::string& p : paths) {
                // The first path that is there settles the answer: with a broken engine.wav beside
                // a good engine.ogg, the .wav's error is reported and the .ogg is not tried.
                if (!te::name_taken(join(content, p))) continue;
                std::string error;
                return te::load_sound(join(content, p), error) ? std::string() : p + ": " + error;
            }
            // Reached when none of the paths is there. Only a bare name gets the tried paths
            // added; a name with an extension already shows its path in the message.
            return std::string("not found") +
                   (paths.size() > 1 ? " (sounds/" + name + ".wav or .ogg)" : "");
        });
        if (!why.empty()) problem(field, "sound '" + name + "' " + why);
    }

    // The casts also match components derived from these types. A component kind with a new asset
    // field needs its own branch here, or its files go unchecked.
    void object(const te::SceneObject& o) {
        for (const auto& c : o.components()) {
            if (auto* m = dynamic_cast<const te::MeshRenderer*>(c.get())) {
                mesh(m->mesh);
                picture("MeshRenderer.material.texture", m->material.texture);
            }
            if (auto* a = dynamic_cast<const te::AudioSource*>(c.get()))
                clip("AudioSource.clip", a->clip);
            if (auto* i = dynamic_cast<const te::Image*>(c.get()))
                picture("Image.sprite", i->sprite);
            if (dynamic_cast<const te::Text*>(c.get())) any_text = true;
            // The controller names these two clips in fields of its own, so the AudioSource branch
            // does not see them.
            if (auto* g = dynamic_cast<const Velk_GameController*>(c.get())) {
                clip("Velk_GameController.SFX_Elements.LevelCompleteSFX",
                     g->SFX_Elements.LevelCompleteSFX);
                clip("Velk_GameController.SFX_Elements.LevelFailedSFX",
                     g->SFX_Elements.LevelFailedSFX);
            }
        }
    }
};

}  // namespace

const char* default_ui_font() {
    return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
}

ContentReport check_content(te::Engine& engine, const std::string& font_file) {
    ContentReport report;
    // The Checker writes straight into the report that is returned below.
    Checker check{engine, report, engine.config().content_dir};
    te::BuildList list;
    try {
        list = te::BuildList::load(check.content);
    } catch (const te::SceneError& e) {
        // Without a list there are no scenes to walk, so this is the one problem reported.
        report.problems.emplace_back(e.what());
        return report;
    }
    // An empty list loads without an error, so it needs a problem of its own; otherwise the loop
    // would run zero times and the report would be ok().
    if (list.entries().empty())
        report.problems.push_back(join(check.content, "build.json") +
                                  ": the build list names no scenes; the game has none to open");
    for (const te::BuildEntry& entry : list.entries()) {
        check.file = entry.file;
        std::string err;
        // A scene that cannot be read costs only itself: it is reported and the next entry
        // follows.
        auto bytes = te::read_file(join(check.content, entry.file), &err);
        if (!bytes) {
            report.problems.push_back(entry.file + ": scene '" + entry.name +
                                      "' of the build list cannot be read" +
                                      (err.empty() ? std::string() : ": " + err));
            continue;
        }
        // Parsing and building both report bad scene data by throwing SceneError. Catching it
        // inside the loop keeps one broken scene from hiding the problems of those after it.
        try {
            const std::string text(bytes->begin(), bytes->end());
            const te::Json doc = te::parse_scene_text(text, entry.file);
            // Built, not added: no start-up runs, nothing is saved.
            std::vector<std::string> labels;
            const auto objects = te::build_scene_objects(engine.scene(), doc, entry.file, &labels);
            // Counted only once building has succeeded, so a scene that throws above is left out
            // of the total.
            ++report.scenes;
            for (size_t i = 0; i < objects.size(); ++i) {
                // labels runs parallel to objects: entry i names object i.
                check.label = labels[i];
                check.object(*objects[i]);
            }
        } catch (const te::SceneError& e) {
            report.problems.emplace_back(e.what());
        }
    }
    // The font matters only if some scene that was built holds a text. Its presence is tested
    // here, not its contents.
    if (check.any_text && !font_file.empty() && !te::file_exists(font_file))
        report.problems.push_back("font '" + font_file +
                                  "' for the UI texts is missing (package fonts-wqy-microhei)");
    return report;
}
