// The settings panel of the shipped main menu and pause panel, driven by presses and slides
// as a player's would be: what it changes is saved at once and read back by the next start,
// and a key or button is rebound by pressing it, a taken one refused with a message.
#include "frontend/settings_panel.h"

#include "frontend_test.h"
#include "platform/core/translations.h"
#include "platform/services/settings.h"

namespace frontend_test {
namespace {

class SettingsPanelTest : public FrontEndTest {
  protected:
    SettingsPanelTest() { start(); }
    void start() {
        shipped();
        te::SettingsStore::of(engine()).load(config_.file("settings.json"));
    }
    te::SettingsStore& store() { return te::SettingsStore::of(engine()); }
    std::string label(const std::string& object) { return component<te::Button>(object).label; }
    std::string message() { return component<te::Text>("settingsMessage").text; }
    te::test::TempFolder config_;
};

TEST_F(SettingsPanelTest, WhatThePanelChangesIsThereAfterARestart) {
    open("MainMenu");
    frames(2);
    EXPECT_FALSE(find("settings").active_self());
    ASSERT_TRUE(press("SettingsButton"));
    frames(1);
    EXPECT_TRUE(find("settings").active_in_hierarchy());
    EXPECT_EQ(label("settingsGraphics"), "自动");  // unset until the first start measures
    EXPECT_EQ(label("settingsLanguage"), "中文");

    engine().ui().slide(component<te::Slider>("settingsMusic"), 0.3f);
    engine().ui().slide(component<te::Slider>("settingsEffects"), 0.6f);
    ASSERT_TRUE(press("settingsGraphics"));
    ASSERT_TRUE(press("settingsFullscreen"));
    ASSERT_TRUE(press("settingsLanguage"));
    frames(1);
    EXPECT_EQ(label("settingsGraphics"), "低");
    EXPECT_EQ(label("settingsFullscreen"), "开");
    EXPECT_EQ(label("settingsLanguage"), "English");
    EXPECT_EQ(te::Translations::of(engine()).language(), "en");
    ASSERT_TRUE(press("settingsClose"));
    EXPECT_FALSE(find("settings").active_self());

    // The next start of the game: a new engine reading the same folder.
    start();
    const te::Settings& s = store().get();
    EXPECT_FLOAT_EQ(s.music_volume, 0.3f);
    EXPECT_FLOAT_EQ(s.effects_volume, 0.6f);
    EXPECT_EQ(s.graphics, te::GraphicsPreset::low);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.language, "en");
    EXPECT_EQ(te::Translations::of(engine()).language(), "en");
    open("MainMenu");
    ASSERT_TRUE(press("SettingsButton"));
    EXPECT_FLOAT_EQ(component<te::Slider>("settingsMusic").value(), 0.3f);
}

TEST_F(SettingsPanelTest, AKeyIsReboundByPressingItAndATakenOneIsRefused) {
    open("MainMenu");
    ASSERT_TRUE(press("SettingsButton"));
    ASSERT_TRUE(press("settingsKey_forward"));
    frames(1);
    EXPECT_EQ(label("settingsKey_forward"), "请按键……");
    EXPECT_TRUE(store().capturing());

    // A key another action has: refused, named, nothing changes.
    EXPECT_TRUE(store().offer_key(te::Key::S));
    frames(1);
    EXPECT_EQ(message(), "这个键已用于：后退");
    EXPECT_EQ(label("settingsKey_forward"), "W");
    EXPECT_EQ(store().get().keys.at("forward"), te::Key::W);

    // A free key: bound, and the game reads forward from it and no longer from W.
    ASSERT_TRUE(press("settingsKey_forward"));
    EXPECT_TRUE(store().offer_key(te::Key::I));
    frames(1);
    EXPECT_EQ(message(), "");
    EXPECT_EQ(label("settingsKey_forward"), "I");
    EXPECT_EQ(store().key_read_for(te::Key::I), te::Key::W);
    EXPECT_EQ(store().key_read_for(te::Key::W), std::nullopt);
    EXPECT_EQ(store().key_read_for(te::Key::Q), te::Key::Q);  // unbound keys are themselves
    EXPECT_FALSE(store().capturing());
    EXPECT_FALSE(store().offer_key(te::Key::J));  // nothing waits any more

    // Pressed twice: cancelled, the key goes to the game.
    ASSERT_TRUE(press("settingsKey_brake"));
    ASSERT_TRUE(press("settingsKey_brake"));
    EXPECT_FALSE(store().capturing());
    EXPECT_EQ(store().get().keys.at("brake"), te::Key::Space);

    // Pad buttons alike.
    ASSERT_TRUE(press("settingsPad_confirm"));
    EXPECT_TRUE(store().offer_button("b"));
    frames(1);
    EXPECT_EQ(message(), "这个按钮已用于：返回");
    ASSERT_TRUE(press("settingsPad_confirm"));
    EXPECT_TRUE(store().offer_button("x"));
    frames(1);
    EXPECT_EQ(label("settingsPad_confirm"), "X");
    EXPECT_EQ(store().pad_action_for("x"), "confirm");
    EXPECT_EQ(store().pad_action_for("a"), "");
}

TEST_F(SettingsPanelTest, TheMessageSpeaksThePlayersLanguage) {
    te::Translations::of(engine()).set_language("en");
    open("MainMenu");
    ASSERT_TRUE(press("SettingsButton"));
    ASSERT_TRUE(press("settingsKey_left"));
    EXPECT_EQ(message(), "Press the key to bind (click again to cancel)");
    EXPECT_TRUE(store().offer_key(te::Key::D));
    EXPECT_EQ(message(), "That key is already used for: Right");
}

TEST_F(SettingsPanelTest, TheScenesRowsMatchEveryAction) {
    for (const char* scene_name : {"MainMenu", "GamePlay"}) {
        SCOPED_TRACE(scene_name);
        open(scene_name);
        const SettingsPanel& panel = component<SettingsPanel>("settingsCtl");
        ASSERT_EQ(panel.KeyButtons.size(), te::key_actions().size());
        ASSERT_EQ(panel.PadButtons.size(), te::pad_actions().size());
        for (const auto& b : panel.KeyButtons)
            EXPECT_NE(b.get(), nullptr);
        for (const auto& b : panel.PadButtons)
            EXPECT_NE(b.get(), nullptr);
        for (size_t i = 0; i < te::key_actions().size(); ++i)
            EXPECT_EQ(
                component<te::Text>(std::string("settingsKeyLabel_") + te::key_actions()[i].id)
                    .text,
                SettingsPanel::KeyActionName(te::key_actions()[i].id));
    }
    // The pause panel opens it.
    te::Button& open_button = component<te::Button>("pmSettings");
    ASSERT_EQ(open_button.on_click.size(), 1u);
    EXPECT_EQ(open_button.on_click[0].op, "Open");
    EXPECT_EQ(open_button.on_click[0].target.get(), &find("settingsCtl"));
}

}  // namespace
}  // namespace frontend_test
