// The shipped gameplay scene, level by level: what the start of each level leaves in place.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "flight/plane_camera_smooth_follow.h"
#include "gameplay_fixture.h"
#include "missions/parking_script.h"
#include "platform/assets/mesh_data.h"
#include "platform/core/camera.h"
#include "platform/core/ui.h"
#include "platform/packages/character.h"
#include "platform/packages/minimap.h"
#include "platform/physics/physics.h"

namespace {

using GamePlayScene = GamePlayFixture;

// Each level opens its own root only, its first finish point with its instruction, the timer
// on timed levels, and hands the player the object the level starts with.
TEST_F(GamePlayScene, EveryLevelStartsWithItsOwnContentAndControls) {
    struct Case {
        int level;
        const char* controlled;  // name of the controlled object after a few frames
        const char* first_finish;
        bool timed;
    };
    const Case cases[] = {
        {1, "Tycoon", "fp1a", false}, {2, "Car1", "fp2a", true},  {3, "Car1", "fp3a", false},
        {4, "Person", "fp4a", true},  {5, "Plane", "fp5", false}, {6, "Person", "fp6a", true},
        {7, "Car2", "fp7a", false},   {8, "Car1", "fp8a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        start(c.level);
        if (c.level == 1) {
            // The story comes first; the level begins with its OK button.
            EXPECT_TRUE(named("storyImage").active_self());
            EXPECT_FALSE(named("Level1").active_self());
            engine_->run_for(0.5);
            gc().StoryOkBtn();
        }
        engine_->run_for(0.5);
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ(named("Level" + std::to_string(n)).active_self(), n == c.level) << n;
        EXPECT_TRUE(named(c.first_finish).active_self());
        ASSERT_FALSE(gc().Players.empty());
        ASSERT_NE(gc().Players[0].get(), nullptr);
        EXPECT_EQ(gc().Players[0]->name(), c.controlled);
        EXPECT_EQ(named("timer").active_self(), c.timed);
        const auto* text = named("instructionText").get_component<te::Text>();
        EXPECT_EQ(text->text, gc().Levels[c.level - 1].Objectives[0].Instruction);
        EXPECT_FALSE(text->text.empty());
        EXPECT_EQ(GameManager::Instance(engine()).Objectives,
                  static_cast<int>(gc().Levels[c.level - 1].Objectives.size()));
        for (const auto& e : log_->entries())
            EXPECT_NE(e.level, te::LogLevel::error) << e.text;
        log_->clear();
    }
}

// At the start of every level the two cars stand apart, and a walking character stands on the
// ground beside them, not inside or on top of a car.
TEST_F(GamePlayScene, AtEachLevelStartTheCarsAndTheWalkerStandApart) {
    const auto apart = [](const te::SceneObject& a, const te::SceneObject& b) {
        const te::Vec3 d = a.transform().position() - b.transform().position();
        return glm::length(te::Vec2(d.x, d.z));
    };
    for (int level = 1; level <= 8; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        start(level);
        if (level == 1) {
            engine_->run_for(0.5);
            gc().StoryOkBtn();
        }
        engine_->run_for(1.0);
        const te::SceneObject& car1 = named("Car1");
        const te::SceneObject& car2 = named("Car2");
        EXPECT_GT(apart(car1, car2), 6);
        const te::SceneObject* me = gc().Players[0].get();
        ASSERT_NE(me, nullptr);
        if (!me->get_component<te::CharacterMover>()) continue;
        EXPECT_GT(apart(*me, car1), 2.5f);
        EXPECT_GT(apart(*me, car2), 2.5f);
        EXPECT_NEAR(me->transform().position().y, 162, 0.1f);
    }
}

// Whichever vehicle the player chose, the level starts in the first car at the level's spawn
// point, the first car wears the chosen vehicle's model and the second car the other, standing
// where it always stands.
TEST_F(GamePlayScene, TheChosenVehicleIsTheCarTheLevelStartsIn) {
    struct Case {
        int vehicle;
        const char* first;  // the models the two cars wear
        const char* second;
    };
    const Case cases[] = {{0, "models/car_sedan.gltf", "models/car_suv.gltf"},
                          {1, "models/car_suv.gltf", "models/car_sedan.gltf"}};
    te::Vec3 second_at{};
    for (const Case& c : cases) {
        SCOPED_TRACE("vehicle " + std::to_string(c.vehicle));
        GameManager::Instance(engine()).CurrentLevel = 3;
        GameManager::Instance(engine()).CurrentPlayer = c.vehicle;
        engine_->load_scene_now("GamePlay");
        engine_->run_for(0.5);
        const te::SceneObject* spawn = gc().Levels[2].SpawnPoint.get();
        ASSERT_NE(spawn, nullptr);
        ASSERT_NE(gc().Players[0].get(), nullptr);
        EXPECT_EQ(gc().Players[0]->name(), "Car1");
        const te::Vec3 d = named("Car1").transform().position() - spawn->transform().position();
        EXPECT_LT(glm::length(te::Vec2(d.x, d.z)), 0.5f);
        EXPECT_EQ(named("car1Model").get_component<te::MeshRenderer>()->mesh, c.first);
        EXPECT_EQ(named("car2Model").get_component<te::MeshRenderer>()->mesh, c.second);
        if (c.vehicle == 0) second_at = named("Car2").transform().position();
        EXPECT_LT(glm::length(named("Car2").transform().position() - second_at), 0.1f);
        for (const auto& e : log_->entries())
            EXPECT_NE(e.level, te::LogLevel::error) << e.text;
    }
}

// What a building shows is what the plane crashes into and the cars stop at: every building's
// model stays within its collider's box (details may stand out of a wall by a little).
TEST_F(GamePlayScene, BuildingsLookAsBigAsTheyAreSolid) {
    start(2);
    std::map<std::string, int> kinds;
    for (const te::SceneObject* b : scene().find_all_with_tag("Buildings")) {
        const auto* renderer = b->get_component<te::MeshRenderer>();
        const auto* box = b->get_component<te::BoxCollider>();
        if (!renderer || !box) continue;
        if (kinds[renderer->mesh]++) continue;
        SCOPED_TRACE(renderer->mesh);
        std::string error;
        const auto model =
            te::load_model(std::string(TE_TEST_CONTENT_DIR) + "/" + renderer->mesh, error);
        ASSERT_TRUE(model) << error;
        const te::Vec3 lo = box->center() - box->size() * 0.5f;
        const te::Vec3 hi = box->center() + box->size() * 0.5f;
        constexpr float kStandOut = 0.21f;
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(model->min[k], lo[k] - kStandOut) << k;
            EXPECT_LE(model->max[k], hi[k] + kStandOut) << k;
            // And fills it: no invisible wall above a low roof or beside a narrow one.
            EXPECT_LE(model->min[k], lo[k] + 0.5f) << k;
            EXPECT_GE(model->max[k], hi[k] - 0.5f) << k;
        }
    }
    // The buildings the levels name stand among them.
    EXPECT_TRUE(kinds.count("models/building_bank.gltf"));
    EXPECT_TRUE(kinds.count("models/building_golf_club.gltf"));
    EXPECT_TRUE(kinds.count("models/building_terminal.gltf"));
}

// Each parking, when it ends, hides the object of the first minimap icon in the scene: no icon
// may sit on a car, walker or aeroplane itself, or that would vanish with it; and the first
// icons of every level are the marks of its parking stops, one each, so the parkings hide
// those and never the icon of the car or walker the player is following.
TEST_F(GamePlayScene, MinimapIconsSitOnPartsThatMayBeHidden) {
    for (int level = 1; level <= 8; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        start(level);
        if (level == 1) gc().StoryOkBtn();
        engine_->run_for(0.2);
        for (auto* icon : scene().all_components<te::MinimapIcon>(true))
            EXPECT_EQ(icon->object().get_component<te::RigidBody>(), nullptr)
                << icon->object().name();
        size_t parkings = 0;
        for (const Objectives_Info& o : gc().Levels[level - 1].Objectives)
            if (const te::SceneObject* fp = o.FinishPoint.get())
                for (const te::SceneObject* child : fp->children())
                    if (child->get_component<ParkingScript>()) ++parkings;
        const auto icons = scene().all_components<te::MinimapIcon>();
        ASSERT_GE(icons.size(), parkings);
        for (size_t i = 0; i < parkings; ++i)
            EXPECT_EQ(icons[i]->kind, "stop") << icons[i]->object().name();
    }
}

// Every live finish point shows on the minimap as a goal held in view, the controlled object
// in the map's own look; flying, the map widens enough to show the runway ahead.
TEST_F(GamePlayScene, TheLiveFinishPointAndThePlayerShowOnTheMinimap) {
    for (int level = 1; level <= 8; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        start(level);
        if (level == 1) gc().StoryOkBtn();
        engine_->run_for(0.2);
        const auto* fp = gc().Levels[level - 1].Objectives[0].FinishPoint.get();
        ASSERT_NE(fp, nullptr);
        const te::MinimapIcon* goal = nullptr;
        for (auto* icon : scene().all_components<te::MinimapIcon>())
            for (const te::SceneObject* o = &icon->object(); o; o = o->parent())
                if (o == fp && icon->kind == "goal") goal = icon;
        ASSERT_NE(goal, nullptr);
        EXPECT_TRUE(goal->keep_in_view);
        EXPECT_FALSE(goal->off_map());
        const te::MinimapIcon* me = nullptr;
        for (auto* icon : scene().all_components<te::MinimapIcon>())
            if (icon->marks_target()) me = icon;
        ASSERT_NE(me, nullptr);
        EXPECT_EQ(me->shown_shape(), te::MinimapShape::arrow);
        EXPECT_NE(me->shown_color(), goal->shown_color());
        if (level == 5) {
            const auto* map = scene().first_component<te::Minimap>();
            EXPECT_GE(map->span(), 1000);
        }
    }
}

// The plane's chase camera is at its post behind and above the plane from the first frames
// on, at level 5's start and at level 8's hand-over spot: it neither sweeps in from the rig's
// place in the scene nor gets pulled in to the plane's own colliders.
TEST_F(GamePlayScene, PlaneCameraWatchesThePlaneFromBehindAndAbove) {
    start(5);
    te::SceneObject& plane = named("Plane");
    te::SceneObject& cam = named("RigCam");
    auto* follow = cam.get_component<PlaneCameraSmoothFollow>();
    ASSERT_TRUE(follow && follow->is_active_and_enabled());
    const auto expect_at_post = [&](const char* where) {
        SCOPED_TRACE(where);
        const te::Transform& t = plane.transform();
        const te::Vec3 local = t.inverse_transform_point(cam.transform().position());
        EXPECT_NEAR(local.x, 0, 0.5f);
        EXPECT_NEAR(local.y, follow->height, 1.0f);
        EXPECT_NEAR(local.z, -follow->distance, 1.5f);
        EXPECT_GT(cam.transform().position().y, t.position().y + 3);
        // Looking at the plane.
        const te::Vec3 to_plane = glm::normalize(t.position() - cam.transform().position());
        EXPECT_GT(glm::dot(cam.transform().forward(), to_plane), 0.99f);
    };
    engine_->run_frames(3, 1.0f / 60);
    expect_at_post("level 5 start");
    // Where the level-8 hand-over puts the plane, facing south.
    plane.transform().set_position({156.93f, 163.5f, 5716.08f});
    plane.transform().set_euler_angles({0, 180, 0});
    engine_->run_frames(3, 1.0f / 60);
    expect_at_post("level 8 hand-over");
}

// The places the level flow puts things by fixed coordinates are on the ground of a district,
// not in the void: the cars of levels 6 and 7, the aeroplane of level 8, the revive points
// and the level-3 walk-off point all have ground under them.
TEST_F(GamePlayScene, FixedPlacesLieOnTheGround) {
    start(2);
    const te::Vec3 places[] = {{86.38895f, 162.5191f, 5644.938f},
                               {-53.44226f, 162.525f, 5663.34f},
                               {156.93f, 163.5f, 5716.08f},
                               {1, 162, 1},
                               {143, 162, -108},
                               {-30.04f, 162.44f, 2.1f}};
    for (const te::Vec3& p : places) {
        te::RaycastHit hit;
        EXPECT_TRUE(te::raycast(scene(), p + te::Vec3(0, 2, 0), {0, -1, 0}, 10.0f, 1, &hit))
            << p.x << " " << p.y << " " << p.z;
        EXPECT_NEAR(hit.point.y, 162.0f, 0.05f);
    }
}

}  // namespace
