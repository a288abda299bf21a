#include <gtest/gtest.h>

#include <functional>

#include "flight/cam_stats.h"
#include "flight/camera_switch.h"
#include "flight/follow_camera.h"
#include "flight/plane_camera_smooth_follow.h"
#include "flight_test.h"

namespace flight_test {
namespace {

using te::Vec3;

void expect_near(const Vec3& a, const Vec3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Same rotation: the forward and up axes agree.
void expect_same_rotation(const te::Quat& a, const te::Quat& b, float tol = 1e-3f) {
    expect_near(a * te::kForward, b * te::kForward, tol);
    expect_near(a * te::kUp, b * te::kUp, tol);
}

// ---------------------------------------------------------------- plane camera

class PlaneCameraTest : public FlightTest {
  protected:
    te::SceneObject* target = nullptr;
    te::SceneObject* rig = nullptr;
    PlaneCameraSmoothFollow* follow = nullptr;

    void build(const Vec3& target_pos, const Vec3& target_euler) {
        target = &spawn("Plane", target_pos, [&](te::SceneObject& o) {
            o.set_layer(8);
            o.transform().set_euler_angles(target_euler);
        });
        rig = &spawn("Rig", {0, 0, 0}, [&](te::SceneObject& o) {
            o.add_component<te::Camera>();
            follow = &o.add_component<PlaneCameraSmoothFollow>();
            follow->target = target;
        });
    }
};

TEST_F(PlaneCameraTest, SettlesBehindAndAboveInTheTargetsOwnFrame) {
    const struct {
        bool behind;
        float z;
    } cases[] = {{true, -3}, {false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behind);
        reset();
        build({50, 200, -30}, {20, 135, 0});  // nose down and turned: not the world's level
        follow->followBehind = c.behind;
        step(200);
        const te::Transform& t = target->transform();
        expect_near(t.inverse_transform_point(rig->transform().position()), {0, 3, c.z});
        // Eased towards looking at the plane, with the plane's up.
        const te::Quat look = te::look_rotation(t.position() - rig->transform().position(), t.up());
        expect_same_rotation(rig->transform().rotation(), look);
    }
}

TEST_F(PlaneCameraTest, EasesPositionByDampingTimesTheStep) {
    build({0, 0, 0}, {0, 0, 0});
    rig->transform().set_position({0, 3, -13});  // 10 behind the wanted point
    follow->smoothRotation = false;
    step();
    // One step closes 5 x 0.02 of the gap; without smoothing it looks straight at the plane.
    expect_near(rig->transform().position(), {0, 3, -12});
    expect_near(rig->transform().forward(), glm::normalize(Vec3(0, -3, 12)));
}

// A level's start, the hand-over to the plane or a revival leave the camera far from its post:
// it starts there, looking at the plane, rather than sweeping in from across the map (from
// under the ground, at the start of a level). Within the jump distance it eases as usual.
TEST_F(PlaneCameraTest, StartsAtItsPostWhenLeftFarBehind) {
    const struct {
        float beyond;  // gap to the post minus the jump distance
        bool jumps;
    } cases[] = {{1, true}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beyond);
        reset();
        build({500, 160, -100}, {-10, 90, 0});
        const te::Transform& t = target->transform();
        const Vec3 post = t.transform_point({0, 3, -3});
        const float gap = follow->jump_distance() + c.beyond;
        const Vec3 from = post + Vec3(0, -gap, 0);  // under the post, as from under the ground
        rig->transform().set_position(from);
        step();
        const Vec3 eased = te::lerp(from, post, kStep * follow->damping);
        expect_near(rig->transform().position(), c.jumps ? post : eased);
        if (c.jumps) {
            expect_same_rotation(rig->transform().rotation(),
                                 te::look_rotation(t.position() - post, t.up()));
        }
    }
}

TEST_F(PlaneCameraTest, SnapsToALayerZeroWallBetweenPlaneAndCamera) {
    const struct {
        int layer;
        bool snaps;
    } cases[] = {{0, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        reset();
        build({0, 0, 0}, {0, 0, 0});
        // Near face of the wall at z = -1.4, across the line from the plane to (0, 3, -3).
        wall({0, 0, -1.5f}, {10, 10, 0.2f}, c.layer);
        rig->transform().set_position({0, 3, -3});
        step();
        if (c.snaps) {
            expect_near(rig->transform().position(), {0, 1.4f, -1.4f});
        } else {
            expect_near(rig->transform().position(), {0, 3, -3});
        }
    }
}

TEST_F(PlaneCameraTest, HoldsStillWithoutATargetOrWhileDisabled) {
    build({0, 0, 0}, {0, 0, 0});
    step(3);
    const Vec3 held = rig->transform().position();
    follow->set_enabled(false);
    target->transform().set_position({100, 0, 0});
    step(10);
    expect_near(rig->transform().position(), held);
    follow->set_enabled(true);
    scene().destroy(*target);
    step(10);
    expect_near(rig->transform().position(), held);
}

TEST_F(PlaneCameraTest, SetCamStatsCopiesTheTargetsNumbers) {
    build({0, 0, 0}, {0, 0, 0});
    follow->SetCamStats();  // the plane has none yet: nothing changes
    EXPECT_FLOAT_EQ(follow->distance, 3);
    EXPECT_FLOAT_EQ(follow->height, 3);
    EXPECT_FLOAT_EQ(follow->damping, 5);
    EXPECT_FALSE(follow->follow_stats());
    EXPECT_TRUE(log().contains(te::LogLevel::warning,
                               "PlaneCameraSmoothFollow: no CamStats on 'Plane'; camera values "
                               "unchanged"));

    auto& stats = target->add_component<CamStats>();
    stats.distance = 8;
    stats.height = 2;
    stats.rotationDamping = 4;
    stats.heightDamping = 7;
    follow->SetCamStats();
    EXPECT_EQ(follow->follow_stats().get(), &stats);
    EXPECT_FLOAT_EQ(follow->distance, 8);
    EXPECT_FLOAT_EQ(follow->height, 2);
    EXPECT_FLOAT_EQ(follow->damping, 7);
    EXPECT_FLOAT_EQ(follow->rotationDamping, 10);  // not taken over

    follow->target = nullptr;
    follow->SetCamStats();
    EXPECT_FLOAT_EQ(follow->distance, 8);
}

// ---------------------------------------------------------------- walking camera

class FollowCameraTest : public FlightTest {
  protected:
    te::SceneObject* walker = nullptr;
    te::RigidBody* walker_body = nullptr;
    te::SceneObject* rig = nullptr;
    FollowCamera* follow = nullptr;
    te::Camera* cam = nullptr;

    te::SceneObject& character(const std::string& name, const Vec3& at, const Vec3& velocity,
                               te::RigidBody** out = nullptr) {
        te::RigidBody* rb = nullptr;
        te::SceneObject& o = spawn(name, at, [&](te::SceneObject& x) {
            x.set_layer(8);
            rb = &body(x);
            x.add_component<te::CapsuleCollider>();
        });
        rb->set_velocity(velocity);
        if (out) *out = rb;
        return o;
    }

    void build(const Vec3& velocity = {0, 0, 0}) {
        walker = &character("Walker", {0, 0, 0}, velocity, &walker_body);
        rig = &spawn("Rig", {0, 10, -10}, [&](te::SceneObject& o) {
            cam = &o.add_component<te::Camera>();
            follow = &o.add_component<FollowCamera>();
            follow->target = walker;
        });
    }
};

TEST_F(FollowCameraTest, ChasesAtFixedTiltBehindAndAboveThePivot) {
    build();
    walker->transform().set_euler_angles({30, 60, 10});  // its pitch must not matter
    step(300);                                           // 6 s: the heading has settled
    const te::Vec3 e = rig->transform().euler_angles();
    EXPECT_NEAR(e.x, 20, 1e-3);
    EXPECT_NEAR(e.y, 60, 1e-2);
    EXPECT_NEAR(signed_angle(e.z), 0, 1e-3);
    // Five back along the camera's own backward axis from one above the feet.
    const Vec3 pivot = walker->transform().position() + Vec3(0, 1, 0);
    expect_near(rig->transform().position(), pivot - rig->transform().forward() * 5.0f);
    EXPECT_GT(rig->transform().position().y, pivot.y);
}

TEST_F(FollowCameraTest, AtRestItStillFollowsWhateverItReadsNext) {
    // Each change comes after the camera has settled behind a still walker.
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void(const Vec3& was)> check;
    } cases[] = {
        {"the walker moves",
         [this] {
             walker->transform().set_position({3, 0, -2});
         },
         [this](const Vec3& was) {
             expect_near(rig->transform().position(), was + Vec3(3, 0, -2), 1e-4f);
         }},
        {"the walker turns",
         [this] {
             walker->transform().set_euler_angles({0, 150, 0});
         },
         [this](const Vec3&) { EXPECT_GT(rig->transform().euler_angles().y, 60.5f); }},
        {"a longer distance", [this] { follow->distance = 8; },
         [this](const Vec3&) {
             EXPECT_NEAR(glm::length(rig->transform().position() - Vec3(0, 1, 0)), 8, 1e-3);
         }},
        {"a higher pivot", [this] { follow->height = 3; },
         [this](const Vec3& was) {
             expect_near(rig->transform().position(), was + Vec3(0, 2, 0), 1e-4f);
         }},
        {"a steeper tilt", [this] { follow->Angle = 35; },
         [this](const Vec3&) { EXPECT_NEAR(rig->transform().euler_angles().x, 35, 1e-3); }},
        {"the camera put elsewhere",
         [this] {
             rig->transform().set_position({50, 50, 50});
             rig->transform().set_euler_angles({0, 0, 0});
         },
         [this](const Vec3&) {
             // Back on its chase: five from the pivot at its tilt (its heading eases back).
             EXPECT_NEAR(glm::length(rig->transform().position() - Vec3(0, 1, 0)), 5, 1e-3);
             EXPECT_NEAR(rig->transform().euler_angles().x, 20, 1e-3);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        build();
        walker_body->set_kinematic(true);  // it stands where it is put
        walker->transform().set_euler_angles({0, 60, 0});
        step(400);
        const Vec3 was = rig->transform().position();
        const te::Quat turned = rig->transform().rotation();
        step(3);  // settled: it stays
        expect_near(rig->transform().position(), was, 0);
        EXPECT_TRUE(te::same_bits(rig->transform().rotation(), turned));
        c.change();
        step();
        c.check(was);
    }
}

TEST_F(FollowCameraTest, LineOfSightShortensOnlyOnItsLayers) {
    const struct {
        int mask;
        float distance;
    } cases[] = {{0, 5}, {1 << 4, 5}, {1 << 3, 2.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        reset();
        build();
        // A wall on layer 3 straight behind, 2.5 from the pivot along the chase direction.
        const te::Quat chase = te::euler_to_quat({20, 0, 0});
        const Vec3 back = chase * Vec3(0, 0, -1);
        const Vec3 pivot(0, 1, 0);
        spawn("Wall", pivot + back * 2.6f, [&](te::SceneObject& o) {
            o.set_layer(3);
            o.transform().set_rotation(chase);
            o.add_component<te::BoxCollider>().set_size({10, 10, 0.2f});
        });
        follow->lineOfSightMask = c.mask;
        step();
        EXPECT_NEAR(glm::length(rig->transform().position() - pivot), c.distance, 1e-3);
        EXPECT_NEAR(follow->AdjustLineOfSight(pivot, back), c.distance, 1e-3);
    }
}

TEST_F(FollowCameraTest, FieldOfViewFollowsTheFirstTargetsSpeed) {
    const struct {
        float speed;
        float fov;
    } cases[] = {{0, 60}, {150, 75}, {300, 90}, {1000, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        reset();
        build({c.speed, 0, 0});
        step();
        EXPECT_NEAR(cam->field_of_view, c.fov, 1e-3);
        EXPECT_NEAR(follow->last_speed(), c.speed, 1e-2);
    }

    // A new target leaves the view on the first one's body.
    reset();
    build({150, 0, 0});
    step();
    te::RigidBody* other_body = nullptr;
    te::SceneObject& other = character("Other", {0, 0, 20}, {0, 0, 0}, &other_body);
    follow->target = &other;
    step(5);
    EXPECT_NEAR(cam->field_of_view, 75, 1e-3);
    EXPECT_EQ(follow->car.get(), walker_body);
    // Once that body is gone the view reads it as standing still.
    scene().destroy(*walker);
    step();
    EXPECT_NEAR(cam->field_of_view, 60, 1e-3);
}

TEST_F(FollowCameraTest, SwitchCyclesThroughTheViewPointsAndBack) {
    build();
    follow->CameraSwitch();  // no view points: straight back to chase
    EXPECT_EQ(follow->switch_index(), 0);

    auto& v1 = spawn("View1", {5, 5, 5});
    auto& v2 = spawn("View2", {-5, 2, 0});
    v2.transform().set_euler_angles({10, 90, 0});
    follow->cameraSwitchView = {&v1, &v2};
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        (i % 2 ? follow->CamSwitch() : follow->CameraSwitch());
        seen.push_back(follow->switch_index());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));

    // A fixed view stands on its point and turns towards it by 5 x dt a frame.
    follow->CameraSwitch();
    follow->CameraSwitch();
    const te::Quat before = rig->transform().rotation();
    step();
    expect_near(rig->transform().position(), {-5, 2, 0});
    const te::Quat expected = te::nlerp(before, v2.transform().rotation(), 5 * kStep);
    expect_same_rotation(rig->transform().rotation(), expected, 1e-5f);
    step(200);
    expect_same_rotation(rig->transform().rotation(), v2.transform().rotation());

    // A view point that is gone holds the camera where it is.
    scene().destroy(v2);
    step();
    expect_near(rig->transform().position(), {-5, 2, 0});
}

TEST_F(FollowCameraTest, SkipsTheFrameWithoutATarget) {
    build({150, 0, 0});
    step();
    follow->target = nullptr;
    cam->field_of_view = 33;
    const Vec3 held = rig->transform().position();
    step(5);
    expect_near(rig->transform().position(), held);
    EXPECT_FLOAT_EQ(cam->field_of_view, 33);
}

// ---------------------------------------------------------------- two-camera toggle

TEST_F(FlightTest, CameraSwitchTogglesItsTwoCameras) {
    te::Camera* a = nullptr;
    te::Camera* b = nullptr;
    cameraswitch* toggle = nullptr;
    spawn("A", {0, 0, 0}, [&](te::SceneObject& o) { a = &o.add_component<te::Camera>(); });
    spawn("B", {0, 0, 0}, [&](te::SceneObject& o) { b = &o.add_component<te::Camera>(); });
    spawn("Buttons", {0, 0, 0},
          [&](te::SceneObject& o) { toggle = &o.add_component<cameraswitch>(); });
    toggle->cams = {a, b};
    toggle->camOneMove();
    EXPECT_FALSE(a->enabled());
    EXPECT_TRUE(b->enabled());
    toggle->camMainMove();
    EXPECT_TRUE(a->enabled());
    EXPECT_FALSE(b->enabled());

    // Too few cameras: it switches what it has and says so.
    toggle->cams = {b};
    toggle->camMainMove();
    EXPECT_TRUE(b->enabled());
    toggle->cams.clear();
    toggle->camOneMove();
    EXPECT_TRUE(log().contains(te::LogLevel::warning, "cameraswitch: needs two cameras in cams"));
}

}  // namespace
}  // namespace flight_test
