#pragma once
// The settings panel of the main menu and the pause panel: sound volumes, graphics preset,
// full screen, language, and the key and pad bindings, each rebound by pressing the new key
// or button. The settings themselves belong to the platform (te::SettingsStore); the panel
// only shows and changes them, and every change is saved at once.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/core/ui.h"

class SettingsPanel : public te::Component {
  public:
    static void register_type(te::Registry& registry);

    te::Ref<te::SceneObject> Panel;  // shown by Open, hidden by Close
    te::Ref<te::Slider> MusicSlider;
    te::Ref<te::Slider> EffectsSlider;
    te::Ref<te::Button> GraphicsButton;
    te::Ref<te::Button> FullscreenButton;
    te::Ref<te::Button> LanguageButton;
    std::vector<te::Ref<te::Button>> KeyButtons;  // in the order of te::key_actions()
    std::vector<te::Ref<te::Button>> PadButtons;  // in the order of te::pad_actions()
    te::Ref<te::Text> Message;                    // what a rebinding waits for, or refused

    void on_start() override;
    void on_frame() override;  // the buttons show the current settings

    void Open();
    void CloseSettings();
    void SetMusicVolume(float volume);
    void SetEffectsVolume(float volume);
    void NextGraphics();
    void ToggleFullscreen();
    void NextLanguage();
    // Waits for the next key (or pad button) and binds the action at that index to it; a
    // second press of the same row cancels. A key another action has is refused, with a
    // message naming that action.
    void RebindKey(int index);
    void RebindPad(int index);

    // The Chinese names of the actions, as the panel shows them (translated when drawn).
    static std::string KeyActionName(const std::string& id);
    static std::string PadActionName(const std::string& id);

  private:
    void Refresh();
    void Say(const std::string& text);
    int waiting_key_ = -1;  // the row waiting for a key, or -1
    int waiting_pad_ = -1;
};
