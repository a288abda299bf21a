// The engine-package pieces the level flow switches, and Levels_Script.
#include <gtest/gtest.h>

#include "game/game_types.h"
#include "level/levels_script.h"
#include "platform/packages/minimap.h"
#include "platform/packages/vehicle.h"
#include "support/engine_test.h"

namespace {

// The game's types are registered on top of the engine's setup because the scenes name their
// components by type, and Levels_Script is one of the game's own.
class PackagesTest : public te::test::EngineTest {
  protected:
    PackagesTest() : EngineTest(with_types({register_game_types})) {}
};

// The controller finds its sound by the id in "engine_sound", here an AudioSource on a child
// object. Its own enabled flag and that of the sound are independent, so stopping the car must not
// silence the engine by itself.
TEST_F(PackagesTest, VehicleControllerAndItsEngineSoundSwitchApart) {
    load(R"({"objects": [
        {"id": "car", "name": "Car", "tag": "Car1", "position": [0, 162, 0], "components": [
            {"type": "VehicleController", "engine_sound": "engine"}]},
        {"id": "engine", "name": "Engine", "parent": "car", "components": [
            {"type": "AudioSource", "clip": "engine", "loop": true}]},
        {"id": "cam", "name": "Cam", "components": [{"type": "VehicleCamera", "distance": 6,
            "height": 2}]},
        {"id": "map", "name": "Map", "components": [{"type": "Minimap"}]},
        {"id": "icon", "name": "Icon", "parent": "car", "components": [{"type": "MinimapIcon"}]},
        {"id": "bare", "name": "Bare", "components": [{"type": "VehicleController"}]}
    ]})");
    auto& car = find("Car");
    auto* vehicle = car.get_component<te::VehicleController>();
    ASSERT_NE(vehicle, nullptr);
    vehicle->set_enabled(false);
    EXPECT_TRUE(vehicle->engine_sound_enabled());
    vehicle->set_engine_sound_enabled(false);
    // The switch acts on the AudioSource component, and the object "Engine" is not asked about.
    EXPECT_FALSE(find("Engine").get_component<te::AudioSource>()->enabled());
    EXPECT_FALSE(vehicle->engine_sound_enabled());
    // A car without an engine sound is left alone.
    find("Bare").get_component<te::VehicleController>()->set_engine_sound_enabled(true);

    auto* camera = find("Cam").get_component<te::VehicleCamera>();
    camera->follow(car);
    auto* map = find("Map").get_component<te::Minimap>();
    map->set_target(&car);
    // One frame lets the camera and the map take up the car's position.
    frames(1);
    // The car stands unturned at (0, 162, 0). A height of 2 gives y = 164 and a distance of 6 puts
    // the camera behind it at z = -6. The small tolerance allows for float rounding.
    EXPECT_NEAR(glm::distance(camera->transform().position(), te::Vec3(0, 164, -6)), 0, 1e-4);
    EXPECT_EQ(map->center(), te::Vec3(0, 162, 0));
    EXPECT_EQ(map->icons().size(), 1u);
    // A target that is gone leaves the map where it was.
    scene().destroy(car);
    // Both references to the car must read as empty after this frame, while the centre keeps the
    // last position it had.
    frames(1);
    EXPECT_FALSE(map->target);
    EXPECT_FALSE(camera->player_car);
    EXPECT_EQ(map->center(), te::Vec3(0, 162, 0));
}

// Values are limited on the way in: a steering of -2 arrives as -1, while a throttle of 0.5 passes
// unchanged.
TEST_F(PackagesTest, DrivingControlsFeedTheAxesAndLetGoWhenOff) {
    load(
        R"({"objects": [{"id": "d", "name": "Drive", "components": [{"type": "DrivingControls"}]}]})");
    auto* controls = find("Drive").get_component<te::DrivingControls>();
    controls->set_steering(-2);
    controls->set_throttle(0.5f);
    EXPECT_FLOAT_EQ(engine().input().axis("Steer"), -1);
    EXPECT_FLOAT_EQ(engine().input().axis("Throttle"), 0.5f);
    // No frame runs before the checks, so the axes are released by the deactivation itself.
    // Otherwise a control hidden while held would keep steering the car.
    find("Drive").set_active(false);
    EXPECT_FLOAT_EQ(engine().input().axis("Steer"), 0);
    EXPECT_FLOAT_EQ(controls->throttle(), 0);
}

class LevelsScriptTest : public te::test::EngineTest {
  protected:
    // `script` points into the scene loaded here, so it is valid only as long as that scene stays
    // loaded.
    LevelsScriptTest() : EngineTest(with_types({register_game_types})) {
        load(R"({"objects": [
            {"id": "s", "name": "Scripts", "components": [{"type": "Levels_Script"}]},
            {"id": "p", "name": "Person", "tag": "Person"},
            {"id": "m", "name": "StandingMan", "tag": "StandingMan"}]})");
        script = find("Scripts").get_component<Levels_Script>();
    }
    Levels_Script* script = nullptr;
};

// GetActivePerson looks the two walkers up by tag, remembers them and hides them;
// ActivateLevelPerson shows the remembered ones. The search has to come first, since showing works
// from the remembered references and not from the tags.
TEST_F(LevelsScriptTest, RemembersHidesAndShowsTheWalkers) {
    // Nothing remembered yet: nothing to show.
    find("Person").set_active(false);
    script->ActivateLevelPerson();
    EXPECT_FALSE(find("Person").active_self());
    // Made active again because the search passes over inactive objects.
    find("Person").set_active(true);

    script->GetActivePerson();
    EXPECT_FALSE(find("Person").active_self());
    EXPECT_FALSE(find("StandingMan").active_self());
    // A second search finds nobody and keeps both.
    script->GetActivePerson();
    // Both are hidden by now, so the second search comes back empty. An empty result must not
    // overwrite the references, or the walkers could never be shown again.
    EXPECT_EQ(script->mPerson.get(), &find("Person"));
    EXPECT_EQ(script->mStandingMan.get(), &find("StandingMan"));
    script->ActivateLevelPerson();
    EXPECT_TRUE(find("Person").active_self());
    EXPECT_TRUE(find("StandingMan").active_self());

    // A walker retagged "Car1" is not found again, but is still the one remembered.
    find("Person").set_tag("Car1");
    // The person is active but no longer carries the tag, so this search neither hides it nor
    // replaces the reference to it.
    script->GetActivePerson();
    EXPECT_TRUE(find("Person").active_self());
    EXPECT_EQ(script->mPerson.get(), &find("Person"));
    // A remembered walker that is gone is skipped.
    scene().destroy(find("StandingMan"));
    script->ActivateLevelPerson();
}

}  // namespace
