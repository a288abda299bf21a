/*
 * Turns the player's settings into a JSON file and back, and holds the ones in force while the
 * game runs. Loading reads the file under a size and a depth limit and lays its entries over the
 * defaults; a file that fails a check is moved aside and the defaults are used, and a flag tells
 * the store whether it may write to that path. The store's load and set put the language into
 * effect before they call the listeners. Captures take a single key or button press, and
 * key_read_for turns a pressed key into the one the game reads for the action bound to it.
 */
#include "platform/services/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/translations.h"

namespace te {
namespace fs = std::filesystem;

namespace {

// A file with another version is refused and moved aside like a broken one, so raising this
// discards existing settings unless older files are handled first. A file with no version entry is
// accepted.
constexpr int kVersion = 1;
constexpr int kMaxDepth = 4;  // the object, its key and pad tables, their values

}  // namespace

const char* graphics_preset_name(GraphicsPreset preset) {
    switch (preset) {
        case GraphicsPreset::low:
            return "low";
        case GraphicsPreset::medium:
            return "medium";
        case GraphicsPreset::high:
            return "high";
    }
    // Reached only by a value outside the enum.
    return "medium";
}

// Compares against graphics_preset_name, so reading and writing share one spelling. A new preset
// has to join this list as well, or its saved name would be refused on load.
std::optional<GraphicsPreset> graphics_preset_from_name(std::string_view name) {
    for (GraphicsPreset p : {GraphicsPreset::low, GraphicsPreset::medium, GraphicsPreset::high})
        if (name == graphics_preset_name(p)) return p;
    return std::nullopt;
}

const std::vector<std::string>& settings_languages() {
    static const std::vector<std::string> languages = {"zh", "en"};
    return languages;
}

// The ids are the names stored in the file: renaming one makes files that hold the old id fail to
// load. No two defaults may share a key, because settings_from_json checks the merged bindings and
// would refuse a file with a "keys" table.
const std::vector<KeyAction>& key_actions() {
    // Driving and walking read WASD and the arrows alike; each is an action of its own, so
    // either can move without losing the other.
    static const std::vector<KeyAction> actions = {
        {"forward", Key::W, Key::W},
        {"back", Key::S, Key::S},
        {"left", Key::A, Key::A},
        {"right", Key::D, Key::D},
        {"forward_arrow", Key::Up, Key::Up},
        {"back_arrow", Key::Down, Key::Down},
        {"left_arrow", Key::Left, Key::Left},
        {"right_arrow", Key::Right, Key::Right},
        {"brake", Key::Space, Key::Space},
        {"pause", Key::Escape, Key::Escape},
        {"confirm", Key::Enter, Key::Enter},
        {"next_button", Key::Tab, Key::Tab},
    };
    return actions;
}

// "back" is an action here, placed on button "b"; it is also the name of a different button. Each
// default must appear in pad_button_names, or a saved file would not load again.
const std::vector<PadAction>& pad_actions() {
    static const std::vector<PadAction> actions = {
        {"confirm", "a"},           {"back", "b"},
        {"pause", "start"},         {"focus_up", "dpup"},
        {"focus_down", "dpdown"},   {"focus_left", "dpleft"},
        {"focus_right", "dpright"},
    };
    return actions;
}

const std::vector<std::string>& pad_button_names() {
    static const std::vector<std::string> names = {"a",
                                                   "b",
                                                   "x",
                                                   "y",
                                                   "back",
                                                   "guide",
                                                   "start",
                                                   "leftstick",
                                                   "rightstick",
                                                   "leftshoulder",
                                                   "rightshoulder",
                                                   "dpup",
                                                   "dpdown",
                                                   "dpleft",
                                                   "dpright"};
    return names;
}

// Fills in each listed action, so the maps also serve settings_from_json as the list of known ids.
Settings::Settings() {
    for (const KeyAction& a : key_actions())
        keys[a.id] = a.default_key;
    for (const PadAction& a : pad_actions())
        pad[a.id] = a.default_button;
}

// Gives the first action found on the key, or an empty string. The duplicate check in
// settings_from_json relies on this: of two actions on one key, the second gets the other's id
// back.
std::string Settings::action_on_key(Key key) const {
    for (const auto& [id, k] : keys)
        if (k == key) return id;
    return "";
}

std::string Settings::action_on_button(const std::string& button) const {
    for (const auto& [id, b] : pad)
        if (b == button) return id;
    return "";
}

// Returns the action that already holds the key and changes nothing, or nullopt once bound. With
// the defaults, putting "brake" on W returns "forward"; binding an action to its own key again
// succeeds. `action` must be an id from key_actions, since it is not checked here and an unknown
// one would be saved and then refused on load.
std::optional<std::string> Settings::bind_key(const std::string& action, Key key) {
    const std::string other = action_on_key(key);
    if (!other.empty() && other != action) return other;
    keys[action] = key;
    return std::nullopt;
}

// Same rule as bind_key: with the defaults, putting "confirm" on "b" returns "back" and leaves the
// map alone.
std::optional<std::string> Settings::bind_button(const std::string& action,
                                                 const std::string& button) {
    const std::string other = action_on_button(button);
    if (!other.empty() && other != action) return other;
    pad[action] = button;
    return std::nullopt;
}

// The first source that is set wins, and an empty variable counts as unset. The argument and
// TYCOON_CONFIG_DIR name the folder itself, while the other two name a parent to which the product
// name is added. A relative XDG_CONFIG_HOME is skipped, as it would depend on the working
// directory.
std::string config_dir(const std::string& given) {
    if (!given.empty()) return given;
    if (const char* env = std::getenv("TYCOON_CONFIG_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
        xdg && *xdg && fs::path(xdg).is_absolute())
        return (fs::path(xdg) / product_name()).string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".config" / product_name()).string();
}

// Has to test the same first two sources as config_dir: true means the folder was named outright,
// not derived from XDG_CONFIG_HOME or HOME.
bool config_dir_given(const std::string& given) {
    if (!given.empty()) return true;
    const char* env = std::getenv("TYCOON_CONFIG_DIR");
    return env && *env;
}

std::string settings_path(const std::string& given) {
    return (fs::path(config_dir(given)) / "settings.json").string();
}

// Starts from the defaults, so an entry that is absent keeps its default. One bad entry refuses
// the whole object; the caller gets `error` and never a half-filled result.
std::optional<Settings> settings_from_json(const Json& json, std::string& error) {
    if (!json.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    Settings s;
    auto fail = [&error](std::string text) {
        error = std::move(text);
        return std::nullopt;
    };
    auto volume = [&](const Json& v, float& out) {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        // The range is checked before narrowing: 1.00000001 is refused, though as a float it would
        // round to 1.
        if (!std::isfinite(d) || d < 0.0 || d > 1.0) return false;
        out = static_cast<float>(d);
        return true;
    };
    for (const auto& [name, v] : json.items()) {
        if (name == "version") {
            if (!v.is_number_integer() || v.get<long long>() != kVersion)
                return fail("\"version\" is not 1");
        } else if (name == "music_volume" || name == "effects_volume") {
            if (!volume(v, name == "music_volume" ? s.music_volume : s.effects_volume))
                return fail("\"" + name + "\" is not a number from 0 to 1");
        } else if (name == "graphics") {
            // null is a valid value, written by settings_to_json when no preset is set.
            if (v.is_null()) {
                s.graphics.reset();
            } else {
                const auto preset =
                    v.is_string() ? graphics_preset_from_name(v.get<std::string>()) : std::nullopt;
                if (!preset) return fail("\"graphics\" is not \"low\", \"medium\" or \"high\"");
                s.graphics = preset;
            }
        } else if (name == "fullscreen") {
            if (!v.is_boolean()) return fail("\"fullscreen\" is not true or false");
            s.fullscreen = v.get<bool>();
        } else if (name == "language") {
            const auto& langs = settings_languages();
            if (!v.is_string() ||
                std::find(langs.begin(), langs.end(), v.get<std::string>()) == langs.end())
                return fail("\"language\" is not \"zh\" or \"en\"");
            s.language = v.get<std::string>();
        } else if (name == "keys") {
            if (!v.is_object()) return fail("\"keys\" is not an object");
            for (const auto& [action, key] : v.items()) {
                if (!s.keys.count(action)) return fail("unknown key action \"" + action + "\"");
                Key k{};
                if (!key.is_string() || !key_from_name(key.get<std::string>(), k))
                    return fail("key action \"" + action + "\" names no known key");
                s.keys[action] = k;
            }
            // Checked after the whole table is applied, so a file may swap two keys. A file that
            // only moves "forward" to S is refused, because "back" still holds S by default.
            for (const auto& [action, key] : s.keys) {
                const std::string other = s.action_on_key(key);
                if (other != action)
                    return fail(fmt::format("key {} is bound to both \"{}\" and \"{}\"",
                                            key_name(key), other, action));
            }
        } else if (name == "pad") {
            if (!v.is_object()) return fail("\"pad\" is not an object");
            const auto& buttons = pad_button_names();
            for (const auto& [action, button] : v.items()) {
                if (!s.pad.count(action)) return fail("unknown pad action \"" + action + "\"");
                if (!button.is_string() || std::find(buttons.begin(), buttons.end(),
                                                     button.get<std::string>()) == buttons.end())
                    return fail("pad action \"" + action + "\" names no known button");
                s.pad[action] = button.get<std::string>();
            }
            // As for keys, the defaults of actions the file leaves out count too: "confirm" on "b"
            // needs "back" moved elsewhere.
            for (const auto& [action, button] : s.pad) {
                const std::string other = s.action_on_button(button);
                if (other != action)
                    return fail(fmt::format("pad button {} is bound to both \"{}\" and \"{}\"",
                                            button, other, action));
            }
        } else {
            // Unknown names are errors, so a new setting has to be added here as well as in
            // settings_to_json, or the game could not load the file it saves.
            return fail("unknown entry \"" + name + "\"");
        }
    }
    return s;
}

Json settings_to_json(const Settings& s) {
    Json keys = Json::object();
    for (const auto& [action, key] : s.keys)
        keys[action] = key_name(key);
    Json pad = Json::object();
    for (const auto& [action, button] : s.pad)
        pad[action] = button;
    // Volumes in whole percent, so the file reads as the panel shows them.
    auto percent = [](float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; };
    // A float volume of 0.7 is really about 0.69999999; times 100 and rounded it is 70, which is
    // written as 0.7.
    return Json{{"version", kVersion},
                {"music_volume", percent(s.music_volume)},
                {"effects_volume", percent(s.effects_volume)},
                {"graphics", s.graphics ? Json(graphics_preset_name(*s.graphics)) : Json()},
                {"fullscreen", s.fullscreen},
                {"language", s.language},
                {"keys", keys},
                {"pad", pad}};
}

namespace {

// Parses with a depth limit: a settings file is flat, and a deep one is never built.
std::optional<Json> parse_limited(const std::vector<std::uint8_t>& bytes, std::string& error) {
    bool too_deep = false;
    // Returning false only discards a value; the parser carries on without an exception. The flag
    // is therefore what reports the excess, and once set it discards what follows too. Depth 4
    // passes, 5 does not.
    Json::parser_callback_t depth_check = [&too_deep](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxDepth) too_deep = true;
        return !too_deep;
    };
    Json parsed;
    try {
        parsed = Json::parse(bytes.begin(), bytes.end(), depth_check, true);
    } catch (const Json::exception&) {
        error = "not valid JSON";
        return std::nullopt;
    }
    // Must be tested before `parsed` is used, since discarded parts are lacking from it.
    if (too_deep) {
        error = fmt::format("nested deeper than {} levels", kMaxDepth);
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

Settings load_settings_file(const std::string& path, bool* may_write) {
    using Failure = FileContents::Failure;
    // Stays true unless the player's file remains at `path` unread or unusable. A missing file
    // keeps it true, so the first save can create one.
    if (may_write) *may_write = true;
    const FileContents file = read_regular_file(path, kSettingsFileLimit);
    if (file.failure == Failure::missing) return Settings{};
    if (file.failure == Failure::not_regular || file.failure == Failure::unreadable) {
        // Out of reach (no permission, a folder in its place), not broken: the player's file
        // stays where it is and is never written over; this run plays with the defaults.
        if (may_write) *may_write = false;
        log_error("Cannot read the settings file " + path + " (" + file.error +
                  "); using the defaults, leaving it as it is and not saving over it");
        return Settings{};
    }
    std::string error = file.error;
    if (file.failure == Failure::too_large)
        error = fmt::format("larger than {} bytes", kSettingsFileLimit);
    // Bad JSON and bad entries both leave their reason in `error` and fall through to the move
    // below, as a file over the size limit does.
    if (file.ok()) {
        if (auto json = parse_limited(file.bytes, error)) {
            if (auto settings = settings_from_json(*json, error)) return *settings;
        }
    }
    const std::string aside = path + ".bad";
    std::string move_error;
    if (!rename_file(path, aside, &move_error)) {
        log_error("The settings file " + path + " is unusable (" + error +
                  ") and could not be moved aside (" + move_error +
                  "); using the defaults and leaving it as it is");
        // The unusable file is still at `path`, and a save would replace it.
        if (may_write) *may_write = false;
        return Settings{};
    }
    log_warning("The settings file " + path + " is unusable (" + error + "); moved it to " + aside +
                " and using the defaults");
    return Settings{};
}

bool save_settings_file(const std::string& path, const Settings& settings) {
    std::error_code ec;
    // The error code is not looked at: if the folder is still missing, the write below fails and
    // logs the reason.
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string text = settings_to_json(settings).dump(2) + "\n";
    std::string error;
    if (!write_file_atomic(path, std::vector<std::uint8_t>(text.begin(), text.end()), &error)) {
        log_error("Could not write the settings file " + path + ": " + error);
        return false;
    }
    return true;
}

// Expects settings_ to hold the new values already, with `before` the language they replaced. Does
// nothing without an engine.
void SettingsStore::apply_language(const std::string& before) {
    if (engine_ && settings_.language != before)
        Translations::of(*engine_).set_language(settings_.language);
}

void SettingsStore::load(const std::string& path) {
    path_ = path;
    writable_ = true;
    settings_ = path.empty() ? Settings{} : load_settings_file(path, &writable_);
    // Unlike set, this does not compare with the earlier language, so the translations follow the
    // store after the first load even if the file names the default language.
    if (engine_) Translations::of(*engine_).set_language(settings_.language);
    for (const auto& [id, listener] : std::vector(listeners_))
        listener(settings_);
}

// The new settings take effect and reach the listeners even when they cannot be saved. The result
// is true when the file was written or when there is no path to save to.
bool SettingsStore::set(const Settings& settings) {
    const std::string before = settings_.language;
    settings_ = settings;
    apply_language(before);
    bool saved = path_.empty();
    if (!path_.empty() && !writable_)
        log_warning("The settings are not saved: " + path_ + " is left as it was found");
    else if (!path_.empty())
        saved = save_settings_file(path_, settings_);
    // A listener may add or remove listeners; it is told from a copy of the list.
    for (const auto& [id, listener] : std::vector(listeners_))
        listener(settings_);
    return saved;
}

void SettingsStore::cancel_capture() {
    key_capture_ = nullptr;
    button_capture_ = nullptr;
}

// Returns true when a waiting capture took the key. The member is cleared before the call, so a
// capture serves one press and may start another from inside itself without losing it; the
// explicit nullptr is needed because a moved-from std::function is not certain to be empty.
bool SettingsStore::offer_key(Key key) {
    if (!key_capture_) return false;
    KeyCapture capture = std::move(key_capture_);
    key_capture_ = nullptr;
    capture(key);
    return true;
}

bool SettingsStore::offer_button(const std::string& name) {
    if (!button_capture_) return false;
    ButtonCapture capture = std::move(button_capture_);
    button_capture_ = nullptr;
    capture(name);
    return true;
}

// A key that no action involves reads as itself. With "forward" moved off W, its new key reads as
// W, and W reads as nothing unless another action sits on it.
std::optional<Key> SettingsStore::key_read_for(Key physical) const {
    std::optional<Key> read = physical;
    for (const KeyAction& a : key_actions()) {
        auto it = settings_.keys.find(a.id);
        if (it == settings_.keys.end()) continue;
        // The loop goes on after a reset because a later action may hold the key: with "brake" on
        // W, W is first emptied by "forward" and then returns Space.
        if (it->second == physical) return a.reads;
        if (a.reads == physical) read.reset();  // its action moved to another key
    }
    return read;
}

// The listener hears the current settings at once, before it joins the list, so a set made inside
// that first call does not reach it again. Ids count up and are not reused.
int SettingsStore::listen(Listener listener) {
    const int id = next_id_++;
    listener(settings_);
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

// An unknown id removes nothing. A listener removed while load or set is calling the listeners may
// still be called in that round, which walks a copy.
void SettingsStore::unlisten(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

}  // namespace te
