// The player's guide on screen in the shipped gameplay scene: the pointer to the live finish
// point, the speed readout, the completion panel's reward and time left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay_fixture.h"
#include "level/hud_guide.h"
#include "platform/core/scene.h"
#include "platform/core/translations.h"
#include "platform/core/ui.h"
#include "platform/core/ui_layout.h"

namespace {

using te::Vec2;
using te::Vec3;

// Where a point in the camera's frame lands, and which arrow points at it.
TEST(HudGuideMath, ProjectsPointsAndPicksArrows) {
    struct Case {
        Vec3 local;
        bool in_view;
        const char* arrow;  // toward where it lies
    };
    const Case cases[] = {
        {{0, 0, 10}, true, "→"},     // straight ahead (the arrow is not used)
        {{30, 0, 10}, false, "→"},   // far right
        {{-30, 0, 10}, false, "←"},  // far left
        {{0, 20, 10}, false, "↑"},   // high above
        {{20, -20, 5}, false, "↘"},  // low right
        {{0, -1, -10}, false, "↓"},  // behind and a little below: turn round
        {{0, 0, -10}, false, "↓"},   // straight behind
        {{-5, 5, -10}, false, "↖"},  // behind, left and up
    };
    for (const Case& c : cases) {
        const auto p = HudGuide::Project(c.local, 60, 16.0f / 9.0f);
        EXPECT_EQ(p.in_view, c.in_view) << c.local.x << " " << c.local.y << " " << c.local.z;
        if (!c.in_view) {
            EXPECT_STREQ(HudGuide::ArrowFor(p.at), c.arrow) << c.local.x;
        }
    }
    EXPECT_NEAR(HudGuide::Bearing({0, 0, 0}, {0, 0, 5}), 0, 1e-4);
    EXPECT_NEAR(HudGuide::Bearing({0, 0, 0}, {5, 0, 0}), 90, 1e-4);
    EXPECT_NEAR(HudGuide::Bearing({0, 0, 0}, {0, 0, -5}), 180, 1e-4);
    EXPECT_NEAR(HudGuide::Bearing({0, 0, 0}, {-5, 0, 0}), 270, 1e-4);
}

// How far a box moves to stay off the boxes it must not cover: toward the screen's middle,
// past each one in its way, and not at all when it covers none.
TEST(HudGuideMath, MovesABoxOffTheBoxesItMustNotCover) {
    const Vec2 canvas{1280, 720};
    const te::UiBox banner{{210, 564}, {1070, 674}};  // the mission banner at the top
    const te::UiBox footer{{400, 20}, {880, 80}};
    struct Case {
        const char* what;
        te::UiBox box;
        std::vector<te::UiBox> clear;
        float moved;
    };
    const Case cases[] = {
        {"over the banner's text: below it", {{575, 534}, {705, 618}}, {banner}, -62},
        {"at the top edge: below it", {{575, 635}, {705, 719}}, {banner}, -163},
        {"beside it", {{1080, 600}, {1210, 684}}, {banner}, 0},
        {"just clear of it", {{575, 472}, {705, 556}}, {banner}, 0},
        {"within the gap: the gap kept", {{575, 476}, {705, 560}}, {banner}, -4},
        {"low on the screen: up off the footer", {{575, 50}, {705, 134}}, {footer}, 38},
        {"no box to keep off", {{575, 534}, {705, 618}}, {}, 0},
        // Pushed off one into another: on the same way past both.
        {"two in a row", {{575, 600}, {705, 684}}, {banner, {{500, 470}, {800, 560}}}, -222},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(HudGuide::ClearOf(c.box, c.clear, canvas, 8), c.moved) << c.what;
}

using HudGuideInScene = GamePlayFixture;

// Level 5 starts with the runway far ahead, marked over it, while the mission banner is up:
// the mark stays below the banner, and goes back over the goal once the banner is closed.
TEST_F(HudGuideInScene, TheGoalsMarkKeepsOffTheMissionBanner) {
    start(5);
    engine_->run_for(0.5);
    te::SceneObject& banner = named("instructionBox");
    te::SceneObject& mark = named("goalPointer");
    ASSERT_TRUE(banner.active_in_hierarchy());
    ASSERT_TRUE(mark.active_in_hierarchy());
    const te::UiScreen screen;
    auto box = [&](te::SceneObject& o) {
        return te::layout(*o.get_component<te::Image>(), screen);
    };
    auto apart = [](const te::UiBox& a, const te::UiBox& b) {
        return a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
    };
    EXPECT_TRUE(apart(box(mark), box(banner)));
    EXPECT_LT(box(mark).max.y, box(banner).min.y);
    EXPECT_EQ(named("goalDistance").get_component<te::Text>()->text, "1.7 公里");
    const float below = box(mark).center().y;

    gc().HideInstructionBox();
    engine_->step(1.0f / 60);
    ASSERT_FALSE(banner.active_in_hierarchy());
    EXPECT_GT(box(mark).center().y, below + 50);  // over the goal, where it was made to stand
}

// Driving away from the first stop of level 2, the pointer comes up with the distance; the
// speed box shows; completing the level puts its rewards and the time left on the panel.
TEST_F(HudGuideInScene, PointsToTheGoalAndShowsTheReward) {
    start(2);
    engine_->run_for(0.5);
    te::SceneObject& car = *gc().Players[0];
    te::SceneObject& goal = named("fp2a");
    auto shown = [&](const char* name) { return named(name).active_in_hierarchy(); };
    auto text = [&](const char* name) { return named(name).get_component<te::Text>()->text; };
    // Facing the stop, 90 m ahead and in view: no pointer.
    EXPECT_FALSE(shown("goalPointer"));
    EXPECT_TRUE(shown("readout"));
    EXPECT_EQ(text("speedText"), "速度 0 公里/小时");
    EXPECT_FALSE(shown("heightText"));
    // Turned round: on the screen's edge, toward it.
    car.transform().set_rotation(te::euler_to_quat({0, 180, 0}));
    engine_->run_for(1.5);
    ASSERT_TRUE(shown("goalPointer"));
    EXPECT_EQ(text("goalArrow"), "↓");
    const float metres = glm::length(goal.transform().position() - car.transform().position());
    EXPECT_EQ(text("goalDistance"), std::to_string(std::lround(metres)) + " 米");
    // Far off and facing it: marked over it, pointing down at it.
    car.transform().set_position(goal.transform().position() + Vec3(0, 0.5f, -200));
    car.transform().set_rotation(te::euler_to_quat({0, 0, 0}));
    engine_->run_for(1.5);
    EXPECT_TRUE(shown("goalPointer"));
    EXPECT_EQ(text("goalArrow"), "↓");

    for (int i = 0; i < 3; ++i)
        GameManager::Instance(engine()).TaskComplete();
    for (int i = 0; i < 200 && !shown("levelComplete"); ++i)
        engine_->step(1.0f / 60);
    ASSERT_TRUE(shown("levelComplete"));
    engine_->step(1.0f / 60);
    ASSERT_EQ(gc().GivenRewards().size(), 2u);
    EXPECT_EQ(text("levelCompleteReward"),
              "奖励：" + std::to_string(gc().GivenRewards()[0].amount) + " 金币    额外奖励：" +
                  std::to_string(gc().GivenRewards()[1].amount));
    EXPECT_EQ(
        log_->count("Reward # 0-> " + std::to_string(gc().GivenRewards()[0].amount) + " Coins"),
        1u);
    const int left = static_cast<int>(gc().LevelTime);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", left / 60, left % 60);
    EXPECT_EQ(text("levelCompleteTimeLeft"), std::string("剩余时间 ") + clock);
}

// A readout whose number stands still is not formatted again, yet one written over from
// elsewhere or asked for in another language is written as it should read.
TEST_F(HudGuideInScene, AReadoutIsWrittenAgainWhenItsTextOrLanguageChanges) {
    start(2);
    engine_->run_for(0.5);
    te::Text& speed = *named("speedText").get_component<te::Text>();
    ASSERT_EQ(speed.text, "速度 0 公里/小时");
    speed.text = "written over";
    engine_->step(1.0f / 60);
    EXPECT_EQ(speed.text, "速度 0 公里/小时");
    te::Translations::of(*engine_).set_language("en");
    engine_->step(1.0f / 60);
    EXPECT_EQ(speed.text, "Speed 0 km/h");
    te::Translations::of(*engine_).set_language("zh");
    engine_->step(1.0f / 60);
    EXPECT_EQ(speed.text, "速度 0 公里/小时");
}

// Flying, the readout adds height and the heading to the stopping zone.
TEST_F(HudGuideInScene, FlyingShowsHeightAndHeading) {
    start(5);
    engine_->run_for(0.5);
    auto text = [&](const char* name) { return named(name).get_component<te::Text>()->text; };
    EXPECT_TRUE(named("heightText").active_in_hierarchy());
    EXPECT_EQ(text("heightText").rfind("高度 ", 0), 0u);
    EXPECT_EQ(text("headingText"), "航向 000° 目标 000°");
}

}  // namespace
