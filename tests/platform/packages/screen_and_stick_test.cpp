// The screen fader, the virtual joystick and the minimap's icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/core.h"
#include "platform/packages/fader.h"
#include "platform/packages/joystick.h"
#include "platform/packages/minimap.h"
#include "platform/packages/package_types.h"
#include "support/engine_test.h"

namespace {

class PackageStateTest : public te::test::EngineTest {
  protected:
    PackageStateTest()
        : EngineTest(with_types({te::register_core_types, te::register_package_types})) {}
    te::ScreenFader& Fader() { return te::screen_fader(engine()); }
};

TEST_F(PackageStateTest, FadesQueueAndPlayOneAfterAnotherOnRealTime) {
    load(R"({"objects": []})");
    auto& fader = Fader();
    fader.cover(1);
    fader.uncover(0.5f);
    fader.cover(0);
    EXPECT_EQ(fader.queued(), 3u);
    struct Point {
        double at;
        float opacity;
    };
    // Frames of 0.25 s: the cover rises over 1 s, the uncover falls over 0.5 s, the last
    // cover is at once.
    const Point points[] = {{0.25, 0.25f}, {0.5, 0.5f}, {1.0, 1.0f}, {1.25, 0.5f}, {1.5, 1.0f}};
    double t = 0;
    for (const Point& p : points) {
        while (t + 1e-9 < p.at) {
            engine().step(0.25f);
            t += 0.25;
        }
        EXPECT_NEAR(fader.opacity(), p.opacity, 1e-5) << "at " << p.at;
    }
    EXPECT_FALSE(fader.busy());
    EXPECT_EQ(fader.last_request(), te::ScreenFader::Request::cover);

    // A frozen game still fades: the fader counts real time.
    fader.uncover(1);
    engine().time().set_scale(0);
    engine().run_frames(5, 0.25f);
    EXPECT_FLOAT_EQ(fader.opacity(), 0);
    // A new scene starts clear with nothing queued.
    fader.cover(1);
    engine().step(0.25f);
    load(R"({"objects": []})");
    EXPECT_FLOAT_EQ(fader.opacity(), 0);
    EXPECT_FALSE(fader.busy());
}

TEST_F(PackageStateTest, JoystickPublishesStickKeysAndPadAndLetsGoWhenHidden) {
    load(R"({"objects": [
        {"id": "o", "name": "Overlay", "components": [{"type": "Canvas"}]},
        {"id": "s", "name": "Stick", "parent": "o", "components": [
            {"type": "VirtualJoystick", "horizontal_axis": "Mouse X", "vertical_axis": "Mouse Y",
             "radius": 100}]}]})");
    auto* stick = find("Stick").get_component<te::VirtualJoystick>();
    auto& input = engine().input();
    stick->drag({50, -300});  // beyond its travel: clamped onto the rim
    frames(1);
    EXPECT_NEAR(input.axis("Mouse X"), 50 / std::hypot(50.0f, 300.0f), 1e-5);
    EXPECT_NEAR(input.axis("Mouse Y"), -300 / std::hypot(50.0f, 300.0f), 1e-5);
    stick->drag({5, 5});  // inside the dead zone
    frames(1);
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 0);
    stick->release();
    input.key_down(te::Key::D);
    input.key_down(te::Key::Up);
    frames(1);
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 1);
    EXPECT_FLOAT_EQ(input.axis("Mouse Y"), 1);
    input.key_up(te::Key::D);
    input.key_up(te::Key::Up);
    frames(1);
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 0);  // let go: 0 once
    // Untouched, the axis carries what the gamepad writes into it.
    input.set_axis("Mouse X", -0.4f);
    frames(2);
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), -0.4f);

    // Hidden overlay: the axes read 0, and are then left to another control that is shown.
    find("Overlay").get_component<te::Canvas>()->set_enabled(false);
    stick->drag({100, 0});
    frames(1);
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 0);
    EXPECT_FLOAT_EQ(stick->horizontal(), 0);
    input.set_axis("Mouse X", 0.7f);
    frames(1);
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 0.7f);
    // Shown and held again when the scene changes: nothing is left set.
    find("Overlay").get_component<te::Canvas>()->set_enabled(true);
    stick->drag({100, 0});
    frames(1);
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 1);
    load(R"({"objects": []})");
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 0);
    EXPECT_FLOAT_EQ(input.axis("Mouse Y"), 0);
}

TEST_F(PackageStateTest, MinimapIconsTrackTheirObjects) {
    load(R"({"objects": [
        {"id": "map", "name": "Map", "components": [{"type": "Minimap", "zoom": 2}]},
        {"id": "me", "name": "Me", "position": [10, 0, 10], "euler": [0, 90, 0]},
        {"id": "car", "name": "Car", "position": [13, 0, 14], "euler": [0, 45, 0],
         "components": [{"type": "MinimapIcon"}]}]})");
    auto* map = find("Map").get_component<te::Minimap>();
    auto* icon = find("Car").get_component<te::MinimapIcon>();
    map->set_target(&find("Me"));
    frames(1);
    EXPECT_NEAR(icon->map_position().x, 6, 1e-4);
    EXPECT_NEAR(icon->map_position().y, 8, 1e-4);
    EXPECT_NEAR(icon->map_heading(), 45, 1e-3);
    find("Car").transform().set_position({10, 0, 5});
    frames(1);
    EXPECT_NEAR(icon->map_position().y, -10, 1e-4);
    // Turning with its target, the map puts what is ahead of it at the top.
    map->rotate_with_target = true;
    find("Car").transform().set_position({15, 0, 10});
    frames(1);
    EXPECT_NEAR(icon->map_position().x, 0, 1e-4);
    EXPECT_NEAR(icon->map_position().y, 10, 1e-4);
    EXPECT_NEAR(icon->map_heading(), -45, 1e-3);
}

// Icons that come into play between frames (activated, enabled, added, copied) are placed on
// the next frame like those that were there all along.
TEST_F(PackageStateTest, MinimapPlacesIconsThatJoinBetweenFrames) {
    load(R"({"objects": [
        {"id": "map", "name": "Map", "components": [{"type": "Minimap", "zoom": 2}]},
        {"id": "me", "name": "Me", "position": [10, 0, 10]},
        {"id": "a", "name": "A", "position": [11, 0, 10], "components": [{"type": "MinimapIcon"}]},
        {"id": "b", "name": "B", "position": [12, 0, 10], "active": false,
         "components": [{"type": "MinimapIcon"}]},
        {"id": "c", "name": "C", "position": [13, 0, 10],
         "components": [{"type": "MinimapIcon", "enabled": false}]},
        {"id": "d", "name": "D", "position": [14, 0, 10]}]})");
    auto* map = find("Map").get_component<te::Minimap>();
    map->set_target(&find("Me"));
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"as loaded", [] {}},
        {"activated", [&] { find("B").set_active(true); }},
        {"enabled", [&] { find("C").get_component<te::MinimapIcon>()->set_enabled(true); }},
        {"added", [&] { find("D").add_component<te::MinimapIcon>(); }},
        {"copied",
         [&] {
             scene().instantiate(find("A"), {10, 0, 15}, te::quat_identity());
         }},
        {"moved after all that",
         [&] {
             find("Me").transform().set_position({0, 0, 0});
         }},
    };
    for (const auto& [what, step] : steps) {
        step();
        frames(1);
        const te::Vec3 centre = find("Me").transform().position();
        for (te::MinimapIcon* icon : map->icons()) {
            const te::Vec3 d = icon->object().transform().position() - centre;
            EXPECT_NEAR(icon->map_position().x, d.x * 2, 1e-4)
                << what << ": " << icon->object().name();
            EXPECT_NEAR(icon->map_position().y, d.z * 2, 1e-4)
                << what << ": " << icon->object().name();
        }
    }
    EXPECT_EQ(map->icons().size(), 5u);
}

// The icons are placed when first read after a frame, so frames nobody reads cost nothing:
// read after several such frames they show where the last one left things, and an icon gone
// since that frame (destroyed at once) is no longer visited.
TEST_F(PackageStateTest, MinimapIconsReadAfterFramesNobodyRead) {
    load(R"({"objects": [
        {"id": "map", "name": "Map", "components": [{"type": "Minimap"}]},
        {"id": "me", "name": "Me"},
        {"id": "a", "name": "A", "position": [5, 0, 0], "components": [{"type": "MinimapIcon"}]},
        {"id": "b", "name": "B", "position": [0, 0, 5], "components": [{"type": "MinimapIcon"}]}
    ]})");
    auto* map = find("Map").get_component<te::Minimap>();
    auto* a = find("A").get_component<te::MinimapIcon>();
    map->set_target(&find("Me"));
    for (int i = 1; i <= 4; ++i) {
        find("Me").transform().set_position({static_cast<float>(i), 0, 0});
        frames(1);
    }
    EXPECT_NEAR(a->map_position().x, 1, 1e-4);
    EXPECT_NEAR(map->center().x, 4, 1e-4);

    find("Me").transform().set_position({0, 0, 0});
    frames(1);
    scene().destroy(find("B"));
    EXPECT_NEAR(a->map_position().x, 5, 1e-4);
    EXPECT_EQ(map->icons().size(), 1u);
    frames(1);
    EXPECT_NEAR(a->map_position().x, 5, 1e-4);
}

// The map draws the object it follows in its own look, holds a goal on its edge when the
// goal lies beyond it (along the line toward it), leaves other far icons off, and widens while
// it follows an object whose icon asks for a wider span.
TEST_F(PackageStateTest, MinimapMarksItsTargetAndKeepsGoalsInView) {
    load(R"({"objects": [
        {"id": "map", "name": "Map", "components": [{"type": "Minimap", "height": 100,
         "target_shape": "arrow", "target_color": [0, 1, 1, 1], "target_size": 2}]},
        {"id": "me", "name": "Me"},
        {"id": "meIcon", "name": "MeIcon", "parent": "me", "components": [
            {"type": "MinimapIcon", "shape": "square", "kind": "vehicle", "follow_span": 1000}]},
        {"id": "other", "name": "Other", "position": [20, 0, 0], "components": [
            {"type": "MinimapIcon", "shape": "square", "kind": "vehicle"}]},
        {"id": "goal", "name": "Goal", "position": [0, 0, 300], "components": [
            {"type": "MinimapIcon", "shape": "diamond", "kind": "goal", "keep_in_view": true}]},
        {"id": "far", "name": "Far", "position": [-300, 0, 0], "components": [
            {"type": "MinimapIcon", "shape": "ring"}]},
        {"id": "odd", "name": "Odd", "components": [{"type": "MinimapIcon", "shape": "blob"}]}
    ]})");
    auto* map = find("Map").get_component<te::Minimap>();
    auto icon = [&](const char* name) { return find(name).get_component<te::MinimapIcon>(); };
    map->set_target(&find("Other"));
    frames(1);
    // Following Other: 100 m across, so Goal (300 m north of Me, 300 m from Other) lies off.
    EXPECT_FLOAT_EQ(map->span(), 100);
    EXPECT_TRUE(icon("Other")->marks_target());
    EXPECT_EQ(icon("Other")->shown_shape(), te::MinimapShape::arrow);
    EXPECT_EQ(icon("Other")->shown_color(), (te::Color{0, 1, 1, 1}));
    EXPECT_FLOAT_EQ(icon("Other")->shown_size(), 2);
    EXPECT_FALSE(icon("MeIcon")->marks_target());
    EXPECT_EQ(icon("MeIcon")->shown_shape(), te::MinimapShape::square);
    const te::MinimapIcon* goal = icon("Goal");
    EXPECT_TRUE(goal->on_edge());
    EXPECT_FALSE(goal->off_map());
    const te::Vec2 at = goal->shown_position(), real = goal->map_position();
    EXPECT_NEAR(std::max(std::abs(at.x), std::abs(at.y)), 0.92f * 50, 1e-3);
    EXPECT_NEAR(at.x * real.y - at.y * real.x, 0, 1e-2);  // on the line toward the goal
    EXPECT_GT(at.x * real.x + at.y * real.y, 0);
    EXPECT_TRUE(icon("Far")->off_map());
    EXPECT_FALSE(icon("Far")->on_edge());
    EXPECT_EQ(icon("Odd")->shown_shape(), te::MinimapShape::dot);
    EXPECT_TRUE(log().contains("Minimap: unknown icon shape \"blob\", drawn as a dot"));

    // Following Me, whose icon (on a part of it) asks for 1000 m: the goal is on the map.
    map->set_target(&find("Me"));
    frames(1);
    EXPECT_FLOAT_EQ(map->span(), 1000);
    EXPECT_TRUE(icon("MeIcon")->marks_target());
    EXPECT_EQ(icon("MeIcon")->shown_shape(), te::MinimapShape::arrow);
    EXPECT_FALSE(icon("Other")->marks_target());
    EXPECT_FALSE(goal->on_edge());
    EXPECT_NEAR(goal->shown_position().y, 300, 1e-3);
}

}  // namespace
