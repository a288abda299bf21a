// Playing through the shipped scenes as a person does, with raw keys: the back key on every
// screen, and level 1 opened from the menu after another level in the same run.
#include <gtest/gtest.h>

#include <string>

#include "gameplay_fixture.h"
#include "platform/core/input.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/ui.h"
#include "platform/core/ui_input.h"
#include "state/save_data.h"

namespace {

class FrontToLevel : public GamePlayFixture {
  protected:
    FrontToLevel() {
        // As the windowed game sets it up: the keys reach the UI, Escape is the back key.
        engine_->system<te::UiInput>().back_ops = {"PauseGame", "ResumeGame"};
    }
    te::Button& labelled(const std::string& label) {
        for (auto* b : scene().all_components<te::Button>())
            if (b->label == label && b->visible()) return *b;
        throw std::runtime_error("no shown button labelled " + label + " in " + scene().name());
    }
    void press(const std::string& label) {
        ASSERT_TRUE(engine_->ui().press(labelled(label))) << label;
        frames(6);
    }
    // Frames of 1/60 s, counted whether the game's time runs or stands still.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine_->step(1.0f / 60);
    }
    // Frames until the scene named `name` is the active one (asynchronous loads included).
    void until_scene(const std::string& name) {
        for (int i = 0; i < 600 && scene().name() != name; ++i)
            engine_->step(1.0f / 60);
        ASSERT_EQ(scene().name(), name);
        frames(6);
    }
    void tap(te::Key key) {
        engine_->input().key_down(key);
        engine_->step(1.0f / 60);
        engine_->input().key_up(key);
        engine_->step(1.0f / 60);
    }
    bool shown(const std::string& name) { return named(name).active_in_hierarchy(); }
    // Along the ground: the walker settles onto it as the level starts.
    static float apart(const te::Vec3& a, const te::Vec3& b) {
        return glm::length(te::Vec2(a.x - b.x, a.z - b.z));
    }
};

// Level 5 played a little, then Escape, 主菜单, 开始游戏, 第1关, 开始: the walking key held
// all through level 1's story moves nobody and wins nothing, though level 5 left one
// objective in the count; 好的 starts the level, and the same key then walks.
TEST_F(FrontToLevel, LevelOneWaitsForItsStoryAfterAnotherLevel) {
    start(5);
    engine_->run_for(1.0);
    ASSERT_EQ(GameManager::Instance(engine()).Objectives, 1);
    tap(te::Key::Escape);
    ASSERT_TRUE(shown("pauseMenu"));
    press("主菜单");
    until_scene("MainMenu");
    press("开始游戏");
    until_scene("LevelSelection");
    press("第1关");
    until_scene("PlayerSelection");
    press("开始");
    until_scene("GamePlay");
    const int unlocked = SaveData::Instance(engine())->Level;

    ASSERT_TRUE(shown("storyImage"));
    te::SceneObject& boss = *scene().find_with_tag("Tycoon");
    const te::Vec3 from = boss.transform().position();
    // Walk, run into the car, Escape for pause: all while the story types and waits.
    engine_->input().key_down(te::Key::W);
    engine_->input().key_down(te::Key::Up);
    for (int i = 0; i < 5; ++i) {
        engine_->run_for(1.0);
        tap(te::Key::Escape);
    }
    EXPECT_TRUE(shown("storyImage"));
    EXPECT_FALSE(shown("pauseMenu"));
    EXPECT_FALSE(shown("levelComplete"));
    EXPECT_FALSE(named("Level1").active_self());
    EXPECT_FLOAT_EQ(engine_->time().scale(), 1);
    EXPECT_LT(apart(boss.transform().position(), from), 0.2f);
    EXPECT_EQ(SaveData::Instance(engine())->Level, unlocked);
    for (const std::string& line : log_->lines())
        EXPECT_EQ(line.find("Reward #"), std::string::npos) << line;

    engine_->run_for(4.0);  // the story done, its OK button shown
    press("好的");
    EXPECT_FALSE(shown("storyImage"));
    EXPECT_TRUE(named("Level1").active_self());
    EXPECT_EQ(GameManager::Instance(engine()).Objectives, 2);
    engine_->run_for(1.0);
    EXPECT_GT(apart(boss.transform().position(), from), 1.0f);
    engine_->input().key_up(te::Key::W);
    engine_->input().key_up(te::Key::Up);
}

// Escape is the Android back key: nothing on the main menu and on level selection, back on
// vehicle selection, pause and resume in a level; over a modal panel it acts on that panel
// or does nothing, never on what lies beneath.
TEST_F(FrontToLevel, TheBackKeyFollowsEachScreen) {
    engine_->load_scene_now("MainMenu");
    engine_->run_for(0.2);
    tap(te::Key::Escape);
    engine_->run_for(0.5);
    EXPECT_EQ(scene().name(), "MainMenu");
    press("开始游戏");
    until_scene("LevelSelection");
    tap(te::Key::Escape);
    engine_->run_for(0.5);
    EXPECT_EQ(scene().name(), "LevelSelection");
    press("第1关");
    until_scene("PlayerSelection");
    tap(te::Key::Escape);
    until_scene("LevelSelection");

    // In a level: open, close; help over pause closes alone.
    start(2);
    engine_->run_for(0.5);
    tap(te::Key::Escape);
    EXPECT_TRUE(shown("pauseMenu"));
    EXPECT_FLOAT_EQ(engine_->time().scale(), 0);
    tap(te::Key::Escape);
    EXPECT_FALSE(shown("pauseMenu"));
    EXPECT_FLOAT_EQ(engine_->time().scale(), 1);
    tap(te::Key::Escape);
    press("帮助");
    ASSERT_TRUE(shown("helpScreen"));
    tap(te::Key::Escape);
    EXPECT_FALSE(shown("helpScreen"));
    EXPECT_TRUE(shown("pauseMenu"));
    tap(te::Key::Escape);
    EXPECT_FALSE(shown("pauseMenu"));

    // The failure panel takes no back key: it stays, and pause does not open beneath it.
    GameManager::Instance(engine()).GameLoose();
    frames(180);
    ASSERT_TRUE(shown("levelFailed"));
    tap(te::Key::Escape);
    EXPECT_TRUE(shown("levelFailed"));
    EXPECT_FALSE(shown("pauseMenu"));

    // The story of level 1 takes none either.
    start(1);
    engine_->run_for(0.5);
    tap(te::Key::Escape);
    EXPECT_TRUE(shown("storyImage"));
    EXPECT_FALSE(shown("pauseMenu"));
    EXPECT_FLOAT_EQ(engine_->time().scale(), 1);
}

}  // namespace
