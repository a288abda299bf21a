#pragma once
// The player's settings on this machine: sound volumes, graphics preset, full screen,
// language, key and pad bindings. They belong to the desktop platform, not to the game's
// state: the game reads and changes them only through SettingsStore.
//
// Stored as JSON in $XDG_CONFIG_HOME/TycoonExpress/settings.json (default
// ~/.config/TycoonExpress), written atomically, read strictly. A file that is too large,
// too deep, not JSON, or has an unknown entry or a value of the wrong type or range is moved
// to "settings.json.bad" with a log line and the defaults are used; nothing else is touched.
// A file that is there but cannot be read (no permission, a folder in its place) is not
// broken: it is reported and left alone, the defaults are used and nothing is saved over it.
//
//   te::SettingsStore& store = te::SettingsStore::of(engine);
//   te::Settings s = store.get();
//   s.music_volume = 0.5f;
//   store.set(s);  // saved at once, and every listener is told
//
// The file, every entry optional (a missing one keeps its default):
//   {"version": 1, "music_volume": 0.8, "effects_volume": 1.0, "graphics": "high",
//    "fullscreen": false, "language": "en",
//    "keys": {"forward": "W", ...}, "pad": {"confirm": "a", ...}}
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/registry.h"

namespace te {

enum class GraphicsPreset { low, medium, high };
// "low", "medium", "high"
const char* graphics_preset_name(GraphicsPreset preset);
std::optional<GraphicsPreset> graphics_preset_from_name(std::string_view name);

// The languages the game speaks: "zh" (the default) and "en".
const std::vector<std::string>& settings_languages();

// A keyboard action: its id in the file, the key the game reads for it (what the bound key
// produces), and the key bound to it by default.
struct KeyAction {
    const char* id;
    Key reads;
    Key default_key;
};
const std::vector<KeyAction>& key_actions();

// A pad action and its default button, by SDL's game-controller button names ("a", "b",
// "start", "dpup", ...; pad_button_names()).
struct PadAction {
    const char* id;
    const char* default_button;
};
const std::vector<PadAction>& pad_actions();
const std::vector<std::string>& pad_button_names();

struct Settings {
    float music_volume = 1.0f;    // [0, 1]
    float effects_volume = 1.0f;  // [0, 1]
    // Unset until the first start has measured what the machine manages.
    std::optional<GraphicsPreset> graphics;
    bool fullscreen = false;
    std::string language = "zh";
    std::map<std::string, Key> keys;         // every key action's id -> its key
    std::map<std::string, std::string> pad;  // every pad action's id -> its button

    Settings();  // the defaults, with every action bound
    bool operator==(const Settings&) const = default;

    // The action bound to `key`, or empty.
    std::string action_on_key(Key key) const;
    std::string action_on_button(const std::string& button) const;
    // Binds `action` to `key` unless another action has it: then nothing changes and the
    // other action's id is returned. Binding an action to its own key again is no change.
    std::optional<std::string> bind_key(const std::string& action, Key key);
    std::optional<std::string> bind_button(const std::string& action, const std::string& button);
};

// The folder of settings.json. Order: `given` (--config-dir) when not empty, TYCOON_CONFIG_DIR,
// $XDG_CONFIG_HOME/TycoonExpress, $HOME/.config/TycoonExpress.
std::string config_dir(const std::string& given = {});
// True when a config folder was named explicitly (option or environment).
bool config_dir_given(const std::string& given = {});
std::string settings_path(const std::string& given = {});  // config_dir(given)/settings.json

inline constexpr std::size_t kSettingsFileLimit = std::size_t{64} * 1024;

// Strict reading of the file's JSON; nullopt with `error` naming the entry when anything is
// unknown, of the wrong type or out of range.
std::optional<Settings> settings_from_json(const Json& json, std::string& error);
Json settings_to_json(const Settings& settings);

// Reads `path`: the defaults when there is no file; a broken file is moved aside to
// "<path>.bad" and logged, and the defaults are used. `may_write` reads false when the file
// could not be read, or was broken and could not be moved: nothing may be written over it.
Settings load_settings_file(const std::string& path, bool* may_write = nullptr);
bool save_settings_file(const std::string& path, const Settings& settings);

// The engine's settings: loaded once at start-up, saved on every change, and told to those
// who apply them (sound, window, input).
class SettingsStore final : public EngineSystem {
  public:
    SettingsStore() = default;
    explicit SettingsStore(Engine& engine) : engine_(&engine) {}
    int order() const override { return system_order("SettingsStore"); }
    static SettingsStore& of(Engine& engine) { return engine.system<SettingsStore>(); }

    // Reads the file and makes it the store's; empty: settings in memory only (tests,
    // headless runs that name no config folder). The language goes to the engine's
    // Translations, then again whenever a change of the settings changes it.
    void load(const std::string& path);
    const std::string& path() const { return path_; }

    const Settings& get() const { return settings_; }
    // Takes new settings, writes the file (when there is one), tells every listener. False
    // when the file could not be written (the settings still apply for this run).
    bool set(const Settings& settings);

    // Told of the settings at once and after every change. The id removes it.
    using Listener = std::function<void(const Settings&)>;
    int listen(Listener listener);
    void unlisten(int id);

    // A key or pad button pressed while a capture is armed goes here instead of the game
    // (the settings panel's rebinding): the input backends offer each press first. The
    // callback runs once; arming again replaces it.
    using KeyCapture = std::function<void(Key)>;
    using ButtonCapture = std::function<void(const std::string&)>;
    void capture_next_key(KeyCapture capture) { key_capture_ = std::move(capture); }
    void capture_next_button(ButtonCapture capture) { button_capture_ = std::move(capture); }
    void cancel_capture();
    bool capturing() const { return key_capture_ || button_capture_; }
    bool offer_key(Key key);                     // true: taken by the capture
    bool offer_button(const std::string& name);  // true: taken by the capture

    // The key the game reads for a physical key under the current bindings: a bound key gives
    // its action's key, a key some action reads but that is bound elsewhere gives nothing,
    // any other key itself.
    std::optional<Key> key_read_for(Key physical) const;
    // The pad action bound to a button (an SDL button name), or empty.
    std::string pad_action_for(const std::string& button) const {
        return settings_.action_on_button(button);
    }

  private:
    void apply_language(const std::string& before);
    Engine* engine_ = nullptr;
    KeyCapture key_capture_;
    ButtonCapture button_capture_;
    std::string path_;
    bool writable_ = true;
    Settings settings_;
    std::vector<std::pair<int, Listener>> listeners_;
    int next_id_ = 1;
};

}  // namespace te
