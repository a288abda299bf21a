// Cars on the raycast vehicle: top speed, braking, turning at speed, parked on a slope,
// controls off, frozen and released again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/core.h"
#include "platform/core/effects.h"
#include "platform/packages/package_types.h"
#include "platform/packages/vehicle.h"
#include "platform/physics/physics.h"
#include "support/engine_test.h"

namespace {

// Fifty steps make one second, so loop bounds written as 20 * 50 below stand for 20 seconds.
constexpr float kStep = 0.02f;

// Road() has to come first in each test: car_ and controls_ are null until it fills them in, and
// Heading() goes straight through car_.
class VehicleTest : public te::test::EngineTest {
  protected:
    VehicleTest()
        : EngineTest(with_types(
              {te::register_core_types, te::register_physics_types, te::register_package_types})) {}

    // A long flat road (or one tilted by `slope` degrees about x) and a sedan on it.
    te::VehicleController& Road(float slope = 0) {
        // The box is 1 thick and centred at y = -0.5, so on a level road its top lies at y = 0. It
        // reaches 1000 ahead of the car, room enough for the long runs at full throttle.
        auto& ground = scene().create_object("Road");
        ground.transform().set_euler_angles({slope, 0, 0});
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<te::BoxCollider>().set_size({400, 1, 2000});
        auto& controls = scene().create_object("Drive");
        controls_ = &controls.add_component<te::DrivingControls>();
        car_ = &scene().create_object("Car");
        // The underside of the body box starts 0.5 above the level road (0.8 less half of 0.6),
        // which leaves the wheels and springs to carry the car.
        car_->transform().set_position({0, 0.8f, 0});
        car_->add_component<te::RigidBody>();
        car_->add_component<te::BoxCollider>().set_size({1.8f, 0.6f, 4.2f});
        auto& engine_sound = car_->add_component<te::AudioSource>();
        auto& vehicle = car_->add_component<te::VehicleController>();
        vehicle.engine_sound = &engine_sound;
        Run(1.0);  // settle on the springs
        return vehicle;
    }
    void Run(double seconds) {
        // Rounds to the nearest step, as kStep is a float and the quotient is seldom exactly
        // whole: 0.5 s gives 25 steps. Anything under half a step runs nothing.
        const int n = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < n; ++i)
            engine().step(kStep);
    }
    // In degrees, and liable to wrap, so two headings can't simply be subtracted to get a turn.
    float Heading() { return car_->transform().euler_angles().y; }

    te::SceneObject* car_ = nullptr;
    te::DrivingControls* controls_ = nullptr;
};

TEST_F(VehicleTest, StandsOnItsWheelsAndReachesTopSpeedThenBrakesToAStop) {
    auto& car = Road();
    // The wheels are already down because Road() ran a second of settling.
    for (size_t i = 0; i < car.wheel_count(); ++i)
        EXPECT_TRUE(car.wheel_grounded(i)) << "wheel " << i;
    EXPECT_NEAR(car.speed(), 0, 0.05);
    // Has to be read before the throttle opens, as it is the baseline for the pitch at full speed.
    const float idle_pitch = car_->get_component<te::AudioSource>()->pitch;

    controls_->set_throttle(1);
    float fastest = 0;
    // Steps by hand instead of through Run() so that the speed is sampled after each step; an
    // overshoot that later settles would escape a check at the end alone.
    for (int i = 0; i < 20 * 50; ++i) {
        engine().step(kStep);
        fastest = std::max(fastest, car.speed());
    }
    EXPECT_NEAR(car.speed(), car.max_speed, 1.0f);
    EXPECT_LT(fastest, car.max_speed + 1.0f);
    EXPECT_GT(car_->get_component<te::AudioSource>()->pitch, idle_pitch + 1.0f);
    EXPECT_NEAR(car.engine_speed(), 1.0f, 0.05f);
    // Straight ahead: no drift sideways.
    EXPECT_NEAR(car_->transform().position().x, 0, 0.5f);

    controls_->set_throttle(0);
    controls_->set_brake(1);
    const te::Vec3 at_brake = car_->transform().position();
    Run(10);
    EXPECT_NEAR(car.speed(), 0, 0.1f);
    // The car is at rest by now and was going straight, so the distance between the two points is
    // the stopping distance.
    const float stopping = glm::distance(car_->transform().position(), at_brake);
    EXPECT_GT(stopping, 20.0f);  // the brakes are not a wall
    EXPECT_LT(stopping, 90.0f);
}

TEST_F(VehicleTest, SteersTheWayItIsToldAndStaysUprightTurningAtSpeed) {
    Road();
    controls_->set_throttle(1);
    Run(4);
    controls_->set_steering(1);
    // Starts at 1, the largest y a unit up vector can have, and keeps the worst lean seen during
    // the whole turn.
    float lowest_up = 1;
    for (int i = 0; i < 8 * 50; ++i) {
        engine().step(kStep);
        lowest_up = std::min(lowest_up, car_->transform().up().y);
    }
    // The y of the up vector is the cosine of the lean: 0.85 allows about 32 degrees in the turn,
    // and 0.95 about 18 once the car has straightened out.
    EXPECT_GT(lowest_up, 0.85f);
    controls_->set_steering(0);
    controls_->set_throttle(0);
    Run(0.5);
    EXPECT_GT(car_->transform().up().y, 0.95f);

    // A right turn from rest raises the heading.
    auto& car = *car_->get_component<te::VehicleController>();
    // Brings the car to a stop first, so the turn measured below starts from rest and owes nothing
    // to the earlier one.
    controls_->set_brake(1);
    Run(8);
    controls_->set_brake(0);
    const float before = Heading();
    controls_->set_steering(1);
    controls_->set_throttle(0.4f);
    Run(1.5);
    // Wraps the difference into -180 to 180, so crossing north does no harm. From 350 to 10 the
    // difference is -340; adding 540 gives 200, fmod keeps 200, and taking off 180 leaves a turn
    // of 20.
    float turned = std::fmod(Heading() - before + 540.0f, 360.0f) - 180.0f;
    EXPECT_GT(turned, 5.0f);
    EXPECT_GT(car.steer_angle(), 0);
}

TEST_F(VehicleTest, SteeringNarrowsWithSpeed) {
    auto& car = Road();
    controls_->set_steering(1);
    // No throttle yet: the wheels get a second at a standstill to swing to full lock.
    Run(1);
    EXPECT_NEAR(car.steer_angle(), car.max_steer_angle, 1.0f);
    controls_->set_steering(0);
    controls_->set_throttle(1);
    Run(15);
    // A small input keeps the car from swerving at speed while the limit is measured.
    controls_->set_steering(0.05f);
    Run(0.5);
    // Scales the angle back up to what full input would give: 0.4 degrees at an input of 0.05
    // stands for 8. The 3 degrees of slack below are therefore just 0.15 at the wheels.
    const float fast = car.steer_angle() / 0.05f;
    EXPECT_LT(fast, car.high_speed_steer_angle + 3.0f);
}

TEST_F(VehicleTest, ReversesWhenStoppedAndBrakesWhenRollingForward) {
    auto& car = Road();
    controls_->set_throttle(1);
    Run(3);
    const float forward = car.speed();
    // The same pedal does two jobs, chosen by the direction of travel. Half a second is short
    // enough to catch it braking; the 8 seconds after that take the car through zero and into
    // reverse, where speed() is negative.
    controls_->set_throttle(-1);
    Run(0.5);
    EXPECT_LT(car.speed(), forward);
    EXPECT_GT(car.speed(), 0);  // still braking, not yet backwards
    Run(8);
    EXPECT_LT(car.speed(), -1.0f);
    EXPECT_GT(car.speed(), -car.max_reverse_speed - 0.5f);
}

TEST_F(VehicleTest, ADisabledCarHoldsOnASlopeAndIgnoresTheControls) {
    auto& car = Road(10);
    car.set_enabled(false);
    Run(1);
    // Taken a second after switching off, so that any roll before the brakes bite is not counted
    // as creeping.
    const te::Vec3 parked = car_->transform().position();
    controls_->set_throttle(1);
    controls_->set_steering(1);
    Run(10);
    EXPECT_LT(glm::distance(car_->transform().position(), parked), 0.1f);
    EXPECT_NEAR(car.steer_angle(), 0, 1e-3);
    // Let go of the brakes and it drives away with the same controls.
    car.set_enabled(true);
    // Throttle and steering were set while the car was off and are not set again; they must act as
    // soon as it is enabled.
    Run(2);
    EXPECT_GT(glm::distance(car_->transform().position(), parked), 1.0f);
}

TEST_F(VehicleTest, FrozenAndReleasedTheCarDrivesOn) {
    Road();
    auto* body = car_->get_component<te::RigidBody>();
    body->set_kinematic(true);
    // One step as a kinematic body before the position is noted, so the comparison below starts
    // from the frozen state.
    engine().step(kStep);
    const float frozen = car_->transform().position().z;
    controls_->set_throttle(1);
    Run(1);
    EXPECT_FLOAT_EQ(car_->transform().position().z, frozen);
    // The throttle has been down all through the freeze and stays down, so the car must pull away
    // from where it stood, without a leap that would tip it over.
    body->set_kinematic(false);
    Run(2);
    EXPECT_GT(car_->transform().position().z, 2.0f);
    EXPECT_GT(car_->transform().up().y, 0.95f);
}

TEST_F(VehicleTest, ControlsOffOrANewSceneLeaveNoThrottleBehind) {
    Road();
    controls_->set_throttle(1);
    // This key is not released anywhere in the test, so the 0 on Steer at the end can't come from
    // a key going up.
    engine().input().key_down(te::Key::Left);
    engine().step(kStep);
    EXPECT_FLOAT_EQ(engine().input().axis("Throttle"), 1);
    EXPECT_FLOAT_EQ(engine().input().axis("Steer"), -1);
    controls_->set_enabled(false);
    // Read without a step in between: disabling has to clear the axis at once.
    EXPECT_FLOAT_EQ(engine().input().axis("Throttle"), 0);
    controls_->set_enabled(true);
    controls_->set_throttle(1);
    // Loading replaces the scene that held the car and the controls, so from here on just the
    // engine's input is read.
    load(R"({"objects": []})");
    EXPECT_FLOAT_EQ(engine().input().axis("Throttle"), 0);
    EXPECT_FLOAT_EQ(engine().input().axis("Steer"), 0);
}

TEST_F(VehicleTest, TheCarTakesWhicheverControlsAreLiveAsTheyComeAndGo) {
    auto& car = Road();
    // Empty until the second controls are made, and tested before each use. A plain pointer would
    // dangle once they are destroyed.
    te::Ref<te::DrivingControls> other;
    // Each change, then whether the car is pushed on by a pedal held down.
    const struct {
        const char* what;
        std::function<void()> change;
        bool pushed;
    } steps[] = {
        {"the only controls inactive", [&] { controls_->object().set_active(false); }, false},
        {"active again", [&] { controls_->object().set_active(true); }, true},
        {"disabled", [&] { controls_->set_enabled(false); }, false},
        {"enabled again", [&] { controls_->set_enabled(true); }, true},
        {"others made while the first is inactive",
         [&] {
             controls_->object().set_active(false);
             other = &scene().create_object("Drive2").add_component<te::DrivingControls>();
         },
         true},
        {"those destroyed", [&] { scene().destroy(other->object()); }, false},
        {"the first active again", [&] { controls_->object().set_active(true); }, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        // The pedal is pressed again after each change because switching the controls off clears
        // the throttle.
        if (controls_->is_active_and_enabled()) controls_->set_throttle(1);
        if (other) other->set_throttle(1);
        const float before = car.speed();
        Run(1.0);
        // A pushed car must gain more than 1 within the second; a coasting one may gain no more
        // than 0.05 of noise. The four pushed seconds have to stay short of top speed, or there
        // would be no gain left to see.
        if (s.pushed)
            EXPECT_GT(car.speed(), before + 1.0f);
        else
            EXPECT_LT(car.speed(), before + 0.05f);
    }
}

TEST_F(VehicleTest, KeyboardAndGamepadFeedTheSameAxes) {
    Road();
    struct Case {
        te::Key key;
        float steer, throttle, brake;
    };
    const Case cases[] = {{te::Key::W, 0, 1, 0}, {te::Key::Up, 0, 1, 0}, {te::Key::S, 0, -1, 0},
                          {te::Key::D, 1, 0, 0}, {te::Key::A, -1, 0, 0}, {te::Key::Space, 0, 0, 1}};
    // Each key is pressed, read after a step, released and stepped once more, so that one case
    // can't leak into the next; D and A pull the same axis in opposite directions.
    for (const Case& c : cases) {
        engine().input().key_down(c.key);
        engine().step(kStep);
        EXPECT_FLOAT_EQ(controls_->steering(), c.steer);
        EXPECT_FLOAT_EQ(controls_->throttle(), c.throttle);
        EXPECT_FLOAT_EQ(controls_->brake(), c.brake);
        engine().input().key_up(c.key);
        engine().step(kStep);
    }
    // The window writes the gamepad straight into the axes; untouched controls pass it on.
    engine().input().set_axis("Steer", 0.5f);
    engine().input().set_axis("Throttle", 0.75f);
    engine().step(kStep);
    EXPECT_FLOAT_EQ(controls_->steering(), 0.5f);
    EXPECT_FLOAT_EQ(controls_->throttle(), 0.75f);
    Run(1);
    EXPECT_GT(car_->get_component<te::VehicleController>()->speed(), 1.0f);
    // A touch on the wheel wins while it is held, and lets go with a 0.
    controls_->set_steering(-1);
    engine().step(kStep);
    EXPECT_FLOAT_EQ(engine().input().axis("Steer"), -1);
    // The 0.5 written for the gamepad earlier must not come back when the touch ends; the axis
    // reads 0 until something writes it again.
    controls_->set_steering(0);
    engine().step(kStep);
    EXPECT_FLOAT_EQ(engine().input().axis("Steer"), 0);
}

TEST_F(VehicleTest, TheCameraTrailsSmoothlyAndStaysOnTheCarsSideOfAWall) {
    Road();
    auto& cam_object = scene().create_object("Cam");
    auto& cam = cam_object.add_component<te::VehicleCamera>();
    cam.follow(*car_);
    engine().step(kStep);
    // Built on the world axes, which works because the car has not turned and still faces +z.
    const te::Vec3 behind = car_->transform().position() + te::Vec3(0, cam.height, -cam.distance);
    EXPECT_LT(glm::distance(cam_object.transform().position(), behind), 0.2f);
    // The car jumps ahead; the camera catches up over several frames, not at once.
    car_->transform().set_position(car_->transform().position() + te::Vec3(0, 0, 10));
    engine().step(kStep);
    // Negative when the camera is behind. With a distance of 6, a camera that snapped along would
    // read -6 and one that stayed put about -16; the check wants less than -8.
    const float lag = cam_object.transform().position().z - car_->transform().position().z;
    EXPECT_LT(lag, -cam.distance - 2.0f);
    Run(3);
    EXPECT_NEAR(cam_object.transform().position().z - car_->transform().position().z, -cam.distance,
                0.2f);
    // A wall between: the camera comes in front of it.
    auto& wall = scene().create_object("Wall");
    // The wall stands between the car's tail, 2.1 behind its centre, and a camera trailing further
    // back than 4. At 20 high and wide it can't be seen over or around.
    wall.transform().set_position(car_->transform().position() + te::Vec3(0, 0, -4));
    wall.add_component<te::BoxCollider>().set_size({20, 20, 0.5f});
    Run(0.5);
    EXPECT_GT(cam_object.transform().position().z, wall.transform().position().z);
}

TEST_F(VehicleTest, TheCameraAimsOverTheRoofAndDownTheRoad) {
    Road();
    struct Case {
        float look_height, look_ahead;
    };
    // At the car itself (the old aim), over the roof, and over the roof well down the road.
    for (const Case c : {Case{0, 0}, Case{1.2f, 0}, Case{1.0f, 6.0f}}) {
        SCOPED_TRACE(testing::Message() << c.look_height << " up, " << c.look_ahead << " ahead");
        auto& cam_object = scene().create_object("Cam");
        auto& cam = cam_object.add_component<te::VehicleCamera>();
        cam.distance = 5.5f;
        cam.height = 1.9f;
        cam.look_height = c.look_height;
        cam.look_ahead = c.look_ahead;
        cam.follow(*car_);
        // One step is enough, as a new camera takes its place behind the car straight away instead
        // of easing in.
        engine().step(kStep);
        const te::Transform& t = car_->transform();
        const te::Vec3 aim =
            t.position() + te::Vec3(0, c.look_height, 0) + t.forward() * c.look_ahead;
        const te::Vec3 to_aim = glm::normalize(aim - cam_object.transform().position());
        // A cosine of 0.9999 is an error of less than one degree.
        EXPECT_GT(glm::dot(cam_object.transform().forward(), to_aim), 0.9999f);
        // The pitch down is the drop from the camera to the aim over the ground between them.
        const float pitch = glm::degrees(std::asin(-cam_object.transform().forward().y));
        const float drop = cam.height - c.look_height, run = cam.distance + c.look_ahead;
        // The last case drops 1.9 - 1.0 = 0.9 over 5.5 + 6 = 11.5, about 4.5 degrees, against some
        // 19 degrees for the first.
        EXPECT_NEAR(pitch, glm::degrees(std::atan2(drop, run)), 0.5f);
        // Removed before the next case, so that a single camera is following the car at a time.
        scene().destroy(cam_object);
        engine().step(kStep);
    }
}

TEST_F(VehicleTest, TheTyresSmokeOnlyUnderHardBrakingAtSpeed) {
    auto& car = Road();
    auto& smoke = scene().create_object("Smoke").add_component<te::ParticleEmitter>();
    car.tyre_smoke = &smoke;
    struct Case {
        const char* what;
        float speed_up_seconds;  // full throttle first
        float throttle, brake;
        bool smokes;
    };
    // The first four cases share the same 3 second run-up, so the pedals alone decide between
    // them; the last keeps the full brake and cuts the speed.
    const Case cases[] = {
        {"cruising", 3, 1, 0, false},
        {"a light touch of the brake", 3, 0, 0.3f, false},
        {"standing on the brake", 3, 0, 1, true},
        {"the reverse pedal at speed brakes too", 3, -1, 0, true},
        {"hard braking at a crawl", 0.3f, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controls_->set_brake(1);
        controls_->set_throttle(0);
        Run(6);  // at rest
        controls_->set_brake(0);
        controls_->set_throttle(1);
        Run(c.speed_up_seconds);
        controls_->set_throttle(c.throttle);
        controls_->set_brake(c.brake);
        // Read after a single step, while the car still has nearly all the speed it built up.
        engine().step(kStep);
        EXPECT_EQ(smoke.emission > 0.05f, c.smokes) << "emission " << smoke.emission;
    }
    // A car nobody drives holds its brakes without smoking.
    controls_->set_brake(0);
    controls_->set_throttle(1);
    Run(3);
    // The car is moving as fast as in the hard braking case, so being disabled is what keeps the
    // smoke off.
    car.set_enabled(false);
    engine().step(kStep);
    EXPECT_EQ(smoke.emission, 0.0f);
}

}  // namespace
