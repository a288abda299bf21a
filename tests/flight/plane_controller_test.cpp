#include <gtest/gtest.h>

#include <vector>

#include "flight/plane_controller.h"
#include "flight_test.h"
#include "level/velk_game_controller.h"

namespace flight_test {
namespace {

using te::Vec3;

// The plane stands on layer 8 so its own box is never taken for ground by the layer-0 probe.
class PlaneTest : public FlightTest {
  protected:
    te::SceneObject* plane = nullptr;
    te::SceneObject* body_part = nullptr;
    PlaneController* pc = nullptr;
    te::RigidBody* rb = nullptr;
    Velk_GameController* gc = nullptr;

    // Ground top at y = 0 under every plane; "in the air" puts the plane 100 above it, far
    // beyond the 20-unit probe, "on the ground" 5 above it.
    void build(bool in_air, const Vec3& velocity, float throttle, bool with_controller = true) {
        ground(0);
        if (with_controller) {
            // Disabled: its level start-up stays out of the way, its throttle is still read.
            gc = spawn("GameController", {0, 0, 0}, [](te::SceneObject& o) {
                     o.add_component<Velk_GameController>().set_enabled(false);
                 }).get_component<Velk_GameController>();
            gc->forwardInput = throttle;
        }
        plane = &spawn("Plane", {0, in_air ? 100.0f : 5.0f, 0}, [&](te::SceneObject& o) {
            o.set_tag("Player");
            o.set_layer(8);
            rb = &body(o);
            rb->set_mass(1000);
            o.add_component<te::BoxCollider>().set_size({2, 1, 4});
            o.add_component<te::AudioSource>();
            pc = &o.add_component<PlaneController>();
        });
        rb->set_velocity(velocity);
        body_part = &spawn("Body", {0, 0, 0}, {}, plane);
        pc->planeBody = body_part;
        // One frame fetches the body and sets the speed flags; the first physics step ran
        // with both flags still false, so tests set their start angles afterwards.
        step();
    }

    float heading() const { return plane->transform().euler_angles().y; }
    float pitch() const { return signed_angle(plane->transform().euler_angles().x); }
    float bank() const { return signed_angle(body_part->transform().local_euler_angles().z); }
    void set_bank(float z) { body_part->transform().set_local_euler_angles({0, 0, z}); }
    void set_axes(float x, float y) {
        engine().input().set_axis("Mouse X", x);
        engine().input().set_axis("Mouse Y", y);
    }
};

TEST(PlaneClampAngle, MapsEngineAnglesToSignedOnes) {
    const struct {
        float in, out;
    } cases[] = {{350, -10}, {10, 10}, {270, 270},      {271, -89},
                 {-20, 20},  {0, 0},   {359.5f, -0.5f}, {-350, -10}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(PlaneController::ClampAngle(c.in), c.out) << c.in;
    }
}

TEST_F(PlaneTest, FetchesItsBodyAndSoundBeforeTheFirstFrame) {
    build(true, {0, 0, 20}, 1);
    EXPECT_EQ(pc->rb.get(), rb);
    EXPECT_EQ(pc->myAudio.get(), plane->get_component<te::AudioSource>());
    EXPECT_FALSE(pc->isGrounded);
    EXPECT_TRUE(pc->takeVerticalInput);
    EXPECT_TRUE(pc->takeHorizontalInput);
}

TEST_F(PlaneTest, GroundProbeSeesItsLayersWithinTwentyUnitsBelow) {
    const struct {
        float below;  // from the plane's centre to the slab's top
        int layer;
        int mask;
        bool grounded;
    } cases[] = {
        {19, 0, 1, true},      {21, 0, 1, false},
        {19, 3, 1, false},      // scenery on another layer is not ground
        {19, 3, 1 << 3, true},  // unless the mask names it
        {19, 0, 0, false},      // mask 0 never hits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.below << " " << c.layer << " " << c.mask);
        reset();
        build(true, {0, 0, 20}, 1);
        pc->layerMask = c.mask;
        ground(100 - c.below, c.layer);
        step();
        EXPECT_EQ(pc->isGrounded, c.grounded);
        if (c.grounded) {
            EXPECT_NEAR(pc->hit.distance, c.below, 0.05);
        } else {
            EXPECT_FALSE(pc->hit.object);
        }
    }
}

TEST_F(PlaneTest, FullStickInTheAirTurnsOneDegreePerStepAndBanksToThirty) {
    for (float stick : {1.0f, -1.0f}) {
        SCOPED_TRACE(stick);
        reset();
        build(true, {0, 0, 20}, 1);
        set_axes(stick, 0);
        const float start = heading();
        for (int k = 1; k <= 10; ++k) {
            step();
            EXPECT_NEAR(te::delta_angle(start, heading()), stick * k, 1e-3) << k;
            // The body banks into the turn (right turn: right wing down) 5 degrees a step.
            EXPECT_NEAR(bank(), -stick * std::min(5.0f * k, 30.0f), 1e-3) << k;
            EXPECT_NEAR(signed_angle(plane->transform().euler_angles().z), 0, 1e-3);
        }
    }
}

TEST_F(PlaneTest, StickThresholdsHoldTurnOrLevelTheBody) {
    const struct {
        float stick;
        float turn;  // heading change in one step
        float bank;  // bank after it, from -15
    } cases[] = {
        {0.8f, 0, -15},     // at the threshold: the bank is held
        {-0.8f, 0, -15},    //
        {0.3f, 0, -15},     // inside the dead band
        {0.81f, 1, -20},    // past it: turn and bank further
        {-0.81f, -1, -10},  //
        {0, 0, -13.5f},     // released: ease back by 5 x dt of the bank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stick);
        reset();
        build(true, {0, 0, 20}, 1);
        set_bank(-15);
        set_axes(c.stick, 0);
        const float start = heading();
        step();
        EXPECT_NEAR(te::delta_angle(start, heading()), c.turn, 1e-3);
        EXPECT_NEAR(bank(), c.bank, 1e-3);
        EXPECT_FLOAT_EQ(pc->h, c.stick);
    }
}

// Level and left alone, the plane and its body rest; whatever tips either afterwards is eased
// back from the next step on, as from any other angle.
TEST_F(PlaneTest, ARestingPlaneEasesBackWhateverTipsItNext) {
    const struct {
        const char* what;
        bool body;  // the body's bank, or the plane's own pitch
        float tip;
        float after;  // one step later
    } cases[] = {
        {"the body banked", true, -15, -13.5f},
        {"the plane pitched", false, 10, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        build(true, {0, 0, 20}, 1);
        set_axes(0, 0);
        step(20);
        EXPECT_NEAR(bank(), 0, 1e-4);
        if (c.body) {
            set_bank(c.tip);
        } else {
            const Vec3 l = plane->transform().local_euler_angles();
            plane->transform().set_local_euler_angles({c.tip, l.y, l.z});
        }
        step();
        EXPECT_NEAR(c.body ? bank() : pitch(), c.after, 1e-3);
    }
}

TEST_F(PlaneTest, TurnsNeedSteerSpeedAndDoNotBankOnTheGround) {
    const struct {
        float speed;
        float stick;
        float turn;
        float bank;
    } cases[] = {
        {0.3f, 1, 0, -9},    // at steerSpeed: no turn, the body eases level from -10
        {0.31f, 1, 1, -10},  // above it: turns, but a grounded body holds its bank
        {5, -1, -1, -10},    //
        {0, 0, 0, -9},       // released at rest: levels anyway
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        reset();
        build(false, {0, 0, c.speed}, 0);
        ASSERT_TRUE(pc->isGrounded);
        set_bank(-10);
        set_axes(c.stick, 0);
        const float start = heading();
        step();
        EXPECT_NEAR(te::delta_angle(start, heading()), c.turn, 1e-3);
        EXPECT_NEAR(bank(), c.bank, 1e-3);
    }
}

TEST_F(PlaneTest, PitchCountsOnlyAboveTakeOffSpeed) {
    const struct {
        float speed;
        float stick;
        float pitch;  // after one step from 20
    } cases[] = {
        {10, 1, 18},         // at takeOffSpeed: ignored, eased back by 5 x dt
        {10, -1, 18},        //
        {10.01f, 1, 21},     // above it: nose down one degree
        {10.01f, -1, 19},    // nose up one degree
        {10.01f, 0.8f, 20},  // at the threshold: nothing changes
        {10.01f, 0, 18},     // released: eased back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.stick);
        reset();
        build(false, {0, 0, c.speed}, 0);
        EXPECT_EQ(pc->takeVerticalInput, c.speed > 10);
        plane->transform().set_euler_angles({20, 0, 0});
        set_axes(0, c.stick);
        step();
        EXPECT_NEAR(pitch(), c.pitch, 1e-3);
    }
}

TEST_F(PlaneTest, StickPitchesOneDegreePerStepUpToTheLimit) {
    for (float stick : {1.0f, -1.0f}) {
        SCOPED_TRACE(stick);
        reset();
        build(true, {0, 0, 20}, 1);
        set_axes(0, stick);
        for (int k = 1; k <= 60; ++k) {
            step();
            EXPECT_NEAR(pitch(), stick * std::min(k, 50), 1e-3) << k;
        }
    }
}

TEST_F(PlaneTest, IdleThrottleInTheAirFallsBelowFivePercentOnly) {
    const struct {
        float throttle;
        bool falls;
    } cases[] = {{0.049f, true}, {0.05f, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.throttle);
        reset();
        // Stick in the dead band above take-off speed: the pitch part leaves the nose alone.
        build(true, {0, 0, 20}, c.throttle);
        set_axes(0, 0.5f);
        const float pitch0 = pitch();
        step();
        EXPECT_EQ(rb->use_gravity(), c.falls);
        EXPECT_NEAR(pitch(), pitch0 + (c.falls ? 1 : 0), 1e-3);
        // The priming frame's fall acted over this step: gravity plus the extra 10 units/s^2.
        EXPECT_NEAR(rb->velocity().y, c.falls ? -(9.81f + 10) * kStep : 0, 1e-3);
    }
}

TEST_F(PlaneTest, FallingDropsTheNoseOneDegreePerFrameToFifty) {
    build(true, {0, 0, 20}, 0);
    set_axes(0, 0.5f);
    const float pitch0 = pitch();  // the priming frame already fell once
    ASSERT_NEAR(pitch0, 1, 1e-3);
    // Two frames per physics step: the nose follows frames, not steps.
    for (int n = 1; n <= 60; ++n) {
        step(1, kStep / 2);
        EXPECT_NEAR(pitch(), std::min(pitch0 + n, 50.0f), 1e-3) << n;
    }
    EXPECT_FALSE(pc->isGrounded);
}

TEST_F(PlaneTest, IdleThrottleOnTheGroundNeverFalls) {
    build(false, {0, 0, 0}, 0);
    set_axes(0, 0);
    step(50);
    EXPECT_TRUE(pc->isGrounded);
    EXPECT_FALSE(rb->use_gravity());
    EXPECT_NEAR(pitch(), 0, 1e-4);
    EXPECT_NEAR(rb->velocity().y, 0, 1e-5);
    EXPECT_NEAR(plane->transform().position().y, 5, 1e-4);
}

TEST_F(PlaneTest, ThrustGrowsTheSpeedAlongTheNosePerStep) {
    const struct {
        bool in_air;
        float throttle;
        float move_speed;
        float per_step;
    } cases[] = {
        {true, 1, 500, 0.2f},     // 500 x 1 x 0.02^2
        {false, 1, 500, 0.2f},    // the same on the ground
        {true, 0.5f, 500, 0.1f},  //
        {true, 1, 20, 0.008f},    // the stopping zone's value: a twenty-fifth
        {false, 0, 500, 0},       // no thrust at zero throttle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in_air << " " << c.throttle << " " << c.move_speed);
        reset();
        build(c.in_air, {0, 0, 0}, c.throttle);
        pc->moveSpeed = c.move_speed;
        rb->set_velocity({0, 0, 0});
        plane->transform().set_euler_angles({0, 90, 0});  // nose along +x
        set_axes(0, 0);
        for (int k = 1; k <= 5; ++k) {
            step();
            EXPECT_NEAR(rb->velocity().x, c.per_step * k, 1e-4) << k;
            EXPECT_NEAR(rb->velocity().z, 0, 1e-4);
        }
    }
}

TEST_F(PlaneTest, MissingSceneDataDoesNotStopTheFlight) {
    build(true, {0, 0, 20}, 0.5f, /*with_controller=*/false);
    pc->forwardInput = 0.5f;
    pc->planeBody = nullptr;
    set_axes(1, 0);
    const float start = heading();
    step(5);
    EXPECT_NEAR(te::delta_angle(start, heading()), 5, 1e-3);  // turning needs no body
    EXPECT_FLOAT_EQ(pc->forwardInput, 0.5f);                  // the last throttle stays
    EXPECT_EQ(log().count("PlaneController: no Velk_GameController in the scene"), 1u);
    // A body destroyed mid-flight reads as gone.
    scene().destroy(*rb);
    step(3);
    EXPECT_FALSE(pc->rb);
}

}  // namespace
}  // namespace flight_test
