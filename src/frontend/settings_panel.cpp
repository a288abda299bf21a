/*
 * Edits the player's settings through one panel. A change copies the settings out of the store,
 * alters the copy and hands it back with set; Refresh then writes the button labels from the
 * store. Rebinding takes two steps: RebindKey or RebindPad marks the waiting row and asks the
 * store to capture the next input, and the callback later binds that input or names the action
 * that already has it. waiting_key_ and waiting_pad_ tell Refresh which row shows the prompt; at
 * most one is set, as each rebind clears the other.
 */
#include "frontend/settings_panel.h"

#include <algorithm>
#include <map>

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/translations.h"
#include "platform/services/settings.h"

namespace {

// Chinese source texts. The help and refusal texts go through tr before Say shows them;
// kWaitingKey is set as a button label as it stands.
const char* const kWaitingKey = "请按键……";
const char* const kWaitingKeyHelp = "按下要绑定的键（再点一次取消）";
const char* const kWaitingPadHelp = "按下手柄上的按钮（再点一次取消）";
const char* const kTakenBy = "这个键已用于：";
const char* const kButtonTakenBy = "这个按钮已用于：";

te::SettingsStore& Store(te::Engine& engine) {
    return te::SettingsStore::of(engine);
}

void SetLabel(const te::Ref<te::Button>& button, const std::string& label) {
    if (te::Button* b = button.get()) b->label = label;
}

// A button the map lacks keeps its raw name, so its row is never blank: "leftshoulder" shows as
// "LB", an unlisted "paddle1" as "paddle1".
std::string PadButtonName(const std::string& button) {
    static const std::map<std::string, std::string> names = {{"a", "A"},
                                                             {"b", "B"},
                                                             {"x", "X"},
                                                             {"y", "Y"},
                                                             {"back", "Back"},
                                                             {"guide", "Guide"},
                                                             {"start", "Start"},
                                                             {"leftstick", "LS"},
                                                             {"rightstick", "RS"},
                                                             {"leftshoulder", "LB"},
                                                             {"rightshoulder", "RB"},
                                                             {"dpup", "D-pad Up"},
                                                             {"dpdown", "D-pad Down"},
                                                             {"dpleft", "D-pad Left"},
                                                             {"dpright", "D-pad Right"}};
    auto it = names.find(button);
    return it == names.end() ? button : it->second;
}

}  // namespace

// An id the map lacks comes back unchanged, so a new action shows its raw id until it gets an
// entry here.
std::string SettingsPanel::KeyActionName(const std::string& id) {
    static const std::map<std::string, std::string> names = {
        {"forward", "前进"},
        {"back", "后退"},
        {"left", "左转"},
        {"right", "右转"},
        {"forward_arrow", "前进（方向键）"},
        {"back_arrow", "后退（方向键）"},
        {"left_arrow", "左转（方向键）"},
        {"right_arrow", "右转（方向键）"},
        {"brake", "刹车"},
        {"pause", "暂停 / 返回"},
        {"confirm", "确认"},
        {"next_button", "下一个按钮"},
    };
    auto it = names.find(id);
    return it == names.end() ? id : it->second;
}

// Kept apart from the key names because the same id can mean something else: "back" is driving
// backwards for a key but returning for the pad.
std::string SettingsPanel::PadActionName(const std::string& id) {
    static const std::map<std::string, std::string> names = {
        {"confirm", "确认"},     {"back", "返回"},       {"pause", "暂停"},
        {"focus_up", "向上"},    {"focus_down", "向下"}, {"focus_left", "向左"},
        {"focus_right", "向右"},
    };
    auto it = names.find(id);
    return it == names.end() ? id : it->second;
}

void SettingsPanel::on_start() {
    // A mismatch is only logged. Refresh stops at the shorter list, so surplus buttons keep the
    // label they had and surplus actions have no row.
    if (KeyButtons.size() != te::key_actions().size() ||
        PadButtons.size() != te::pad_actions().size())
        te::log_warning("SettingsPanel: the scene has " + std::to_string(KeyButtons.size()) +
                        " key and " + std::to_string(PadButtons.size()) + " pad buttons for " +
                        std::to_string(te::key_actions().size()) + " and " +
                        std::to_string(te::pad_actions().size()) + " actions");
    Refresh();
}

void SettingsPanel::on_frame() {
    // Refreshing on each visible frame also picks up changes made outside this panel; a hidden
    // panel does no work.
    if (te::SceneObject* p = Panel.get(); p && p->active_in_hierarchy()) Refresh();
}

void SettingsPanel::Refresh() {
    const te::Settings& s = Store(engine()).get();
    const char* preset = "自动";
    // An unset preset skips the switch and keeps the label for automatic.
    if (s.graphics) {
        switch (*s.graphics) {
            case te::GraphicsPreset::low:
                preset = "低";
                break;
            case te::GraphicsPreset::medium:
                preset = "中";
                break;
            case te::GraphicsPreset::high:
                preset = "高";
                break;
        }
    }
    SetLabel(GraphicsButton, preset);
    SetLabel(FullscreenButton, s.fullscreen ? "开" : "关");
    // The language shown, which --lang may have set for this run over the stored one.
    const bool english = te::Translations::of(engine()).language() == "en";
    SetLabel(LanguageButton, english ? "English" : "中文");
    const auto& keys = te::key_actions();
    // Button i belongs to action i, so the scene must list its buttons in the order of the
    // actions. The waiting prompt wins over the bound key, and an action without a binding gets an
    // empty label.
    for (size_t i = 0; i < KeyButtons.size() && i < keys.size(); ++i) {
        auto it = s.keys.find(keys[i].id);
        SetLabel(KeyButtons[i], static_cast<int>(i) == waiting_key_ ? kWaitingKey
                                : it != s.keys.end()                ? te::key_name(it->second)
                                                                    : "");
    }
    const auto& pads = te::pad_actions();
    for (size_t i = 0; i < PadButtons.size() && i < pads.size(); ++i) {
        auto it = s.pad.find(pads[i].id);
        SetLabel(PadButtons[i], static_cast<int>(i) == waiting_pad_ ? kWaitingKey
                                : it != s.pad.end()                 ? PadButtonName(it->second)
                                                                    : "");
    }
}

void SettingsPanel::Say(const std::string& text) {
    if (te::Text* t = Message.get()) t->text = text;
}

void SettingsPanel::Open() {
    const te::Settings& s = Store(engine()).get();
    // The sliders show the stored volumes without telling anyone: nothing has moved yet.
    if (te::Slider* m = MusicSlider.get()) m->set_initial_value(s.music_volume);
    if (te::Slider* e = EffectsSlider.get()) e->set_initial_value(s.effects_volume);
    Say("");
    // on_frame skips a hidden panel, so the labels may be out of date; they are brought up to date
    // before the panel appears.
    Refresh();
    if (te::SceneObject* p = Panel.get()) p->set_active(true);
}

void SettingsPanel::CloseSettings() {
    // The capture is held by the store, not the panel, so hiding the panel would not end it: the
    // next key pressed would still be bound.
    Store(engine()).cancel_capture();
    waiting_key_ = waiting_pad_ = -1;
    Say("");
    if (te::SceneObject* p = Panel.get()) p->set_active(false);
}

void SettingsPanel::SetMusicVolume(float volume) {
    te::Settings s = Store(engine()).get();
    s.music_volume = std::clamp(volume, 0.0f, 1.0f);
    // An unchanged value is not stored again. With 1.0 stored, a call with 1.2 is clamped to 1.0
    // and ends here. No Refresh is needed, since no button label shows a volume.
    if (s != Store(engine()).get()) Store(engine()).set(s);
}

void SettingsPanel::SetEffectsVolume(float volume) {
    te::Settings s = Store(engine()).get();
    s.effects_volume = std::clamp(volume, 0.0f, 1.0f);
    if (s != Store(engine()).get()) Store(engine()).set(s);
}

// The step adds 1 to the enum value, so low, medium and high must stay consecutive and high must
// stay last. Once a preset is chosen, this button does not lead back to automatic.
void SettingsPanel::NextGraphics() {
    te::Settings s = Store(engine()).get();
    // Unset (measured at the first start) goes to low; then low, medium, high in turn.
    if (!s.graphics || *s.graphics == te::GraphicsPreset::high)
        s.graphics = te::GraphicsPreset::low;
    else
        s.graphics = static_cast<te::GraphicsPreset>(static_cast<int>(*s.graphics) + 1);
    Store(engine()).set(s);
    Refresh();
}

void SettingsPanel::ToggleFullscreen() {
    te::Settings s = Store(engine()).get();
    s.fullscreen = !s.fullscreen;
    Store(engine()).set(s);
    Refresh();
}

void SettingsPanel::NextLanguage() {
    te::Settings s = Store(engine()).get();
    // Starts from the language on screen, not the stored one: if a run shows English over a stored
    // "zh", the press gives "zh" and the screen changes as the player expects.
    s.language = te::Translations::of(engine()).language() == "en" ? "zh" : "en";
    Store(engine()).set(s);
    // Must come before Refresh, which reads the language for its label from the translations and
    // not from the store.
    te::Translations::of(engine()).set_language(s.language);
    Refresh();
}

void SettingsPanel::RebindKey(int index) {
    const auto& actions = te::key_actions();
    // The index comes from the caller, so a bad one is turned away before any waiting state or
    // capture is touched.
    if (index < 0 || static_cast<size_t>(index) >= actions.size()) return;
    te::SettingsStore& store = Store(engine());
    waiting_pad_ = -1;
    if (waiting_key_ == index) {  // pressed again: cancelled
        store.cancel_capture();
        waiting_key_ = -1;
        Say("");
        Refresh();
        return;
    }
    // Moving from row 2 to row 5 needs no extra step for the labels: row 2 loses its prompt at the
    // Refresh below.
    waiting_key_ = index;
    Say(te::Translations::of(engine()).tr(kWaitingKeyHelp));
    // The id is copied into the callback, which runs after this method has returned and its locals
    // are gone.
    const std::string action = actions[static_cast<size_t>(index)].id;
    // The callback may outlive this component, so it carries a reference to test before it touches
    // any member through this.
    const te::Ref<te::Component> self(this);
    store.capture_next_key([self, this, action](te::Key key) {
        if (!self.get()) return;  // the panel's scene has gone
        // Cleared before the outcome is known, so that the row shows its binding again whether the
        // key is accepted or refused.
        waiting_key_ = -1;
        // Read again at the time of the key press: a copy taken when the wait began would undo
        // settings changed in between.
        te::Settings s = Store(engine()).get();
        // bind_key gives the id of the action that already has the key. The altered copy is then
        // dropped and the store stays as it was: pressing the brake key for the pause row only
        // shows the message naming 刹车.
        if (auto other = s.bind_key(action, key)) {
            te::Translations& tr = te::Translations::of(engine());
            Say(tr.tr(kTakenBy) + tr.tr(KeyActionName(*other)));
        } else {
            Store(engine()).set(s);
            engine().input().release_all();  // what the old key held is let go
            Say("");
        }
        Refresh();
    });
    Refresh();
}

// The counterpart of RebindKey for the pad, with the same cancel by a second press and the same
// checks in the callback. The captured button arrives as a name, not a key code, and a refusal
// looks up its action in PadActionName.
void SettingsPanel::RebindPad(int index) {
    const auto& actions = te::pad_actions();
    if (index < 0 || static_cast<size_t>(index) >= actions.size()) return;
    te::SettingsStore& store = Store(engine());
    waiting_key_ = -1;
    if (waiting_pad_ == index) {
        store.cancel_capture();
        waiting_pad_ = -1;
        Say("");
        Refresh();
        return;
    }
    waiting_pad_ = index;
    Say(te::Translations::of(engine()).tr(kWaitingPadHelp));
    const std::string action = actions[static_cast<size_t>(index)].id;
    const te::Ref<te::Component> self(this);
    store.capture_next_button([self, this, action](const std::string& button) {
        if (!self.get()) return;
        waiting_pad_ = -1;
        te::Settings s = Store(engine()).get();
        if (auto other = s.bind_button(action, button)) {
            te::Translations& tr = te::Translations::of(engine());
            Say(tr.tr(kButtonTakenBy) + tr.tr(PadActionName(*other)));
        } else {
            Store(engine()).set(s);
            Say("");
        }
        Refresh();
    });
    Refresh();
}

void SettingsPanel::register_type(te::Registry& registry) {
    using SP = SettingsPanel;
    // The quoted names are what scene files refer to. Renaming a member is free as long as its
    // string stays the same.
    registry.component<SP>("SettingsPanel")
        .field("Panel", &SP::Panel)
        .field("MusicSlider", &SP::MusicSlider)
        .field("EffectsSlider", &SP::EffectsSlider)
        .field("GraphicsButton", &SP::GraphicsButton)
        .field("FullscreenButton", &SP::FullscreenButton)
        .field("LanguageButton", &SP::LanguageButton)
        .field("KeyButtons", &SP::KeyButtons)
        .field("PadButtons", &SP::PadButtons)
        .field("Message", &SP::Message)
        .op("Open", &SP::Open)
        .op("CloseSettings", &SP::CloseSettings)
        .op("SetMusicVolume", &SP::SetMusicVolume)
        .op("SetEffectsVolume", &SP::SetEffectsVolume)
        .op("NextGraphics", &SP::NextGraphics)
        .op("ToggleFullscreen", &SP::ToggleFullscreen)
        .op("NextLanguage", &SP::NextLanguage)
        .op("RebindKey", &SP::RebindKey)
        .op("RebindPad", &SP::RebindPad);
}
