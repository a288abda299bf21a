#include "game/content_check.h"

#include <nlohmann/json.hpp>
#include <set>

#include "level/velk_game_controller.h"
#include "platform/core/audio.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/scene_loader.h"
#include "platform/core/ui.h"

namespace {

std::string join(const std::string& dir, const std::string& rel) {
    return dir.empty() || dir.back() == '/' ? dir + rel : dir + "/" + rel;
}

// A glTF file and the buffers it names: present, parseable, long enough. Empty: fine.
std::string check_gltf(const std::string& path) {
    std::string err;
    auto bytes = te::read_file(path, &err);
    if (!bytes) return "no such file";
    const auto doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return "not a glTF file (bad JSON)";
    if (!doc.contains("asset") || doc["asset"].value("version", "") != "2.0")
        return "not a glTF 2.0 file";
    const std::string dir = path.substr(0, path.find_last_of('/') + 1);
    if (doc.contains("buffers") && doc["buffers"].is_array()) {
        for (const auto& b : doc["buffers"]) {
            const std::string uri = b.value("uri", "");
            if (uri.empty() || uri.rfind("data:", 0) == 0) continue;
            if (uri.find("..") != std::string::npos || uri.front() == '/')
                return "buffer '" + uri + "' lies outside the model's folder";
            auto data = te::read_file(dir + uri);
            if (!data) return "buffer '" + uri + "' is missing";
            if (data->size() < b.value("byteLength", std::size_t{0}))
                return "buffer '" + uri + "' is shorter than its byteLength";
        }
    }
    return {};
}

struct Checker {
    te::Engine& engine;
    ContentReport& report;
    std::string content;
    std::string file;  // the scene file being checked, as the build list names it
    std::set<std::string> models_seen;
    std::set<std::string> clips_seen;
    bool any_text = false;

    std::string label;  // the object being checked, as the loader names it

    void problem(const std::string& field, const std::string& what) {
        report.problems.push_back(file + ": object " + label + ", field '" + field + "': " + what);
    }

    void mesh(const std::string& name) {
        if (te::is_builtin_mesh(name)) return;
        const std::string path = join(content, name);
        std::string why;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".gltf") == 0)
            why = check_gltf(path);
        else if (!te::file_exists(path))
            why = "no such file";
        if (!why.empty()) {
            problem("MeshRenderer.mesh", "model '" + name + "': " + why);
            return;
        }
        if (models_seen.insert(name).second) ++report.models;
    }

    // A clip named "engine" is sounds/engine.wav or .ogg; a name with an extension is a path.
    void clip(const std::string& field, const std::string& name) {
        if (name.empty()) return;
        const bool has_ext = name.find('.') != std::string::npos;
        const bool found = has_ext ? te::file_exists(join(content, name))
                                   : te::file_exists(join(content, "sounds/" + name + ".wav")) ||
                                         te::file_exists(join(content, "sounds/" + name + ".ogg"));
        if (!found) {
            problem(field, "sound '" + name + "' not found" +
                               (has_ext ? std::string() : " (sounds/" + name + ".wav or .ogg)"));
            return;
        }
        if (clips_seen.insert(name).second) ++report.sounds;
    }

    void object(const te::SceneObject& o) {
        for (const auto& c : o.components()) {
            if (auto* m = dynamic_cast<const te::MeshRenderer*>(c.get())) mesh(m->mesh);
            if (auto* a = dynamic_cast<const te::AudioSource*>(c.get()))
                clip("AudioSource.clip", a->clip);
            if (auto* i = dynamic_cast<const te::Image*>(c.get()); i && !i->sprite.empty()) {
                if (!te::file_exists(join(content, i->sprite)))
                    problem("Image.sprite", "texture '" + i->sprite + "': no such file");
            }
            if (dynamic_cast<const te::Text*>(c.get())) any_text = true;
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
    Checker check{engine, report, engine.config().content_dir, {}, {}, {}, false, {}};
    te::BuildList list;
    try {
        list = te::BuildList::load(check.content);
    } catch (const te::SceneError& e) {
        report.problems.emplace_back(e.what());
        return report;
    }
    for (const te::BuildEntry& entry : list.entries()) {
        check.file = entry.file;
        std::string err;
        auto bytes = te::read_file(join(check.content, entry.file), &err);
        if (!bytes) {
            report.problems.push_back(entry.file + ": scene '" + entry.name +
                                      "' of the build list cannot be read" +
                                      (err.empty() ? std::string() : ": " + err));
            continue;
        }
        try {
            const std::string text(bytes->begin(), bytes->end());
            const te::Json doc = te::parse_scene_text(text, entry.file);
            // Built, not added: no start-up runs, nothing is saved.
            std::vector<std::string> labels;
            const auto objects = te::build_scene_objects(engine.scene(), doc, entry.file, &labels);
            ++report.scenes;
            for (size_t i = 0; i < objects.size(); ++i) {
                check.label = labels[i];
                check.object(*objects[i]);
            }
        } catch (const te::SceneError& e) {
            report.problems.emplace_back(e.what());
        }
    }
    if (check.any_text && !font_file.empty() && !te::file_exists(font_file))
        report.problems.push_back("font '" + font_file +
                                  "' for the UI texts is missing (package fonts-wqy-microhei)");
    return report;
}
