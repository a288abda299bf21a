/*
 * Drives the key-swung aircraft parts, the material cycler and the spinners frame by frame in a
 * headless engine and checks the angles, materials and rotations they end up with. The swing tests
 * share one table of parts: each row is built into an emptied scene, keys are pressed through the
 * engine's input, frames are stepped, and the local angle is read back. The fixtures' pointers
 * refer to objects in the current scene, so build() has to run after reset() and before any key
 * helper or reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "flight/material_switch.h"
#include "flight/spinners.h"
#include "flight/swing_parts.h"
#include "flight_test.h"

namespace flight_test {
namespace {

using te::Key;
using te::Vec3;

// One row per swinging part: how to add it, which local Euler angle it turns, and the keys and
// limits expected of it.
struct PartCase {
    std::string name;
    std::function<SwingPart&(te::SceneObject&)> add;
    // Index into the local Euler angles: 0 is x, 1 is y, 2 is z.
    int axis;
    // The key that raises the angle. turnu0020L and turnu0020R have their keys swapped, so one key
    // swings the two in opposite senses about the same axis.
    Key plus;
    Key minus;
    // Limits are signed degrees, while angles read back in [0, 360). A negative limit is therefore
    // compared after adding 360: -30 is expected as 330.
    float lower;
    float upper;
};

// Gives each component type the same signature, so the table can hold them side by side. T must
// derive from SwingPart for the returned reference to convert.
template <class T>
SwingPart& add_part(te::SceneObject& o) {
    return o.add_component<T>();
}

const std::vector<PartCase>& parts() {
    static const std::vector<PartCase> table = {
        {"joysticks", add_part<joysticks>, 2, Key::Z, Key::X, -30, 30},
        {"turnu0020L", add_part<turnu0020L>, 0, Key::Z, Key::X, -30, 30},
        {"turnu0020R", add_part<turnu0020R>, 0, Key::X, Key::Z, -30, 30},
        {"turnu0020rudder", add_part<turnu0020rudder>, 1, Key::X, Key::Z, -30, 30},
        {"elevators", add_part<elevators>, 0, Key::S, Key::A, -30, 40},
    };
    return table;
}

class SwingPartTest : public FlightTest {
  protected:
    te::SceneObject* part = nullptr;
    SwingPart* swing = nullptr;

    // The part sits under a turned parent, its other two angles off zero, so the test shows
    // that only its own local axis moves.
    void build(const PartCase& c, float start) {
        auto& wing = spawn("Wing", {0, 0, 0}, [](te::SceneObject& o) {
            o.transform().set_euler_angles({0, 70, 0});
        });
        Vec3 angles(4, 4, 4);
        angles[c.axis] = start;
        part = &spawn(
            c.name, {0, 0, 0},
            [&](te::SceneObject& o) {
                // Captured here because spawn() returns the object, not its component. The angles
                // are set in the same callback, before activation, so the part's first frame
                // already sees them.
                swing = &c.add(o);
                o.transform().set_local_euler_angles(angles);
            },
            &wing);
    }
    float angle(const PartCase& c) const { return part->transform().local_euler_angles()[c.axis]; }
    void expect_others_kept(const PartCase& c) const {
        const Vec3 e = part->transform().local_euler_angles();
        for (int i = 0; i < 3; ++i) {
            if (i == c.axis) continue;
            EXPECT_NEAR(e[i], 4, 1e-3) << "axis " << i;
        }
    }
    // Swings for frames_held steps of 0.02 s, so 10 frames at 50 degrees per second give 10
    // degrees. The release frame adds no swing, but lets the part see the key up before the next
    // hold.
    void hold(Key k, int frames_held) {
        engine().input().key_down(k);
        step(frames_held);
        engine().input().key_up(k);
        step();  // the release frame
    }
};

TEST_F(SwingPartTest, PlusKeySwingsFiftyDegreesPerSecondUpToTheLimit) {
    for (const auto& c : parts()) {
        SCOPED_TRACE(c.name);
        reset();
        build(c, 0);
        hold(c.plus, 10);  // 0.2 s
        EXPECT_NEAR(angle(c), 10, 1e-3);
        // Another 2 s would add 100 degrees, far past either upper limit, so the reading must be
        // the limit itself.
        hold(c.plus, 100);
        EXPECT_NEAR(angle(c), c.upper, 1e-3);
        expect_others_kept(c);
    }
}

TEST_F(SwingPartTest, MinusKeyStoresNegativeAnglesFromThreeSixty) {
    for (const auto& c : parts()) {
        SCOPED_TRACE(c.name);
        reset();
        build(c, 0);
        hold(c.minus, 10);
        EXPECT_NEAR(angle(c), 350, 1e-3);  // -10
        hold(c.minus, 100);
        EXPECT_NEAR(angle(c), 360 + c.lower, 1e-3);
        expect_others_kept(c);
    }
}

TEST_F(SwingPartTest, BothKeysTogetherHoldThePart) {
    for (const auto& c : parts()) {
        SCOPED_TRACE(c.name);
        reset();
        build(c, 12);
        engine().input().key_down(c.plus);
        engine().input().key_down(c.minus);
        step(20);
        EXPECT_NEAR(angle(c), 12, 1e-3);
        engine().input().key_up(c.plus);
        engine().input().key_up(c.minus);
        step();
    }
}

TEST_F(SwingPartTest, APartBeyondItsLimitsIsPulledInOnItsFirstFrame) {
    for (const auto& c : parts()) {
        for (float start : {60.0f, 300.0f}) {
            SCOPED_TRACE(c.name + " from " + std::to_string(start));
            reset();
            build(c, start);
            step();
            // Readings below 180 count as positive. 60 comes down to the upper limit, while 300
            // means -60 and comes up to -30, read as 330.
            EXPECT_NEAR(angle(c), start < 180 ? c.upper : 360 + c.lower, 1e-3);
        }
    }
}

TEST_F(SwingPartTest, ElevatorLowerLimitIsItsAngle) {
    const PartCase& c = parts().back();
    build(c, 0);
    static_cast<elevators*>(swing)->angle = -10;
    // One second of swing would reach -50, but the limit set above stops it at -10, read as 350.
    hold(Key::A, 50);
    EXPECT_NEAR(angle(c), 350, 1e-3);
    static_cast<elevators*>(swing)->turnSpeed = 100;  // a faster swing, same limit
    // Five frames are 0.1 s, which at 100 degrees per second brings the part from -10 back to 0.
    hold(Key::S, 5);
    EXPECT_NEAR(angle(c), 0, 1e-3);
}

// A part left alone rests where its limits hold it; whatever moves it then (code placing it,
// a key, a new lower limit) is followed at the next frame as it would be at any other.
TEST_F(SwingPartTest, ARestingPartFollowsWhateverMovesItNext) {
    // A way to move a resting part and the reading expected afterwards. apply steps the frames
    // itself, since a key hold needs more than one.
    struct Disturbance {
        const char* what;
        std::function<void(const PartCase&)> apply;
        std::function<float(const PartCase&)> angle;
    };
    // The lambdas capture this rather than the part, so they act on whichever part the latest
    // build() made.
    const Disturbance cases[] = {
        {"placed beyond its upper limit",
         [this](const PartCase& c) {
             Vec3 e = part->transform().local_euler_angles();
             e[c.axis] = 60;
             part->transform().set_local_euler_angles(e);
             step();
         },
         [](const PartCase& c) { return c.upper; }},
        {"placed within its limits",
         [this](const PartCase& c) {
             Vec3 e = part->transform().local_euler_angles();
             e[c.axis] = 15;
             part->transform().set_local_euler_angles(e);
             step();
         },
         [](const PartCase&) { return 15.0f; }},
        {"its plus key held", [this](const PartCase& c) { hold(c.plus, 10); },
         [](const PartCase&) { return 12.0f + 10.0f; }},
    };
    for (const auto& c : parts()) {
        for (const Disturbance& d : cases) {
            SCOPED_TRACE(c.name + ", " + d.what);
            reset();
            build(c, 12);
            step(5);
            EXPECT_NEAR(angle(c), 12, 1e-3);
            d.apply(c);
            EXPECT_NEAR(angle(c), d.angle(c), 1e-3);
            expect_others_kept(c);
        }
    }
    // The elevator's lower limit raised past where it rests pulls it up.
    const PartCase& c = parts().back();
    reset();
    build(c, 355);
    step(5);
    EXPECT_NEAR(angle(c), 355, 1e-3);
    // 355 is -5, which lies below the new limit of -2, so one frame lifts it to -2, read as 358.
    static_cast<elevators*>(swing)->angle = -2;
    step();
    EXPECT_NEAR(angle(c), 358, 1e-3);
}

// ---------------------------------------------------------------- material cycler

class MaterialTest : public FlightTest {
  protected:
    te::MeshRenderer* renderer = nullptr;
    materialsw* cycler = nullptr;

    void build(std::vector<std::string> names) {
        spawn("Hull", {0, 0, 0}, [&](te::SceneObject& o) {
            renderer = &o.add_component<te::MeshRenderer>();
            // A name found in none of the lists, so a test can tell that no material has been
            // applied.
            renderer->material.name = "Start";
            cycler = &o.add_component<materialsw>();
            for (auto& n : names)
                cycler->myMaterials.push_back({n, {1, 1, 1, 1}});
        });
    }
    void press_nine(int held_frames = 1) {
        engine().input().key_down(Key::Alpha9);
        step(held_frames);
        engine().input().key_up(Key::Alpha9);
        // Without a frame with the key up, the next call would look like one long hold instead of
        // a new press.
        step();
    }
};

TEST_F(MaterialTest, EachPressOfNineAppliesTheNextMaterialAndWraps) {
    build({"Red", "Green", "Blue"});
    std::vector<std::string> applied;
    for (int i = 0; i < 4; ++i) {
        press_nine(i == 1 ? 5 : 1);  // holding the key counts once
        applied.push_back(renderer->shared_material().name);
    }
    EXPECT_EQ(applied, (std::vector<std::string>{"Red", "Green", "Blue", "Red"}));
    // Four presses used indices 0, 1, 2 and 0, which leaves 1 as the next.
    EXPECT_EQ(cycler->NextMaterial, 1);
    engine().input().key_down(Key::Alpha8);  // other keys do nothing
    step(2);
    EXPECT_EQ(renderer->shared_material().name, "Red");
}

TEST_F(MaterialTest, AnEmptyListOrAStrayIndexIsHarmless) {
    build({});
    press_nine();
    cycler->NextMaterialUsed();
    EXPECT_EQ(renderer->shared_material().name, "Start");
    EXPECT_EQ(cycler->NextMaterial, 0);

    cycler->myMaterials = {{"Red", {}}, {"Green", {}}};
    // Both values lie outside the two-entry list. Wrapping 7 by the list size would give index 1,
    // Green; expecting Red shows that a stray index restarts at the first entry.
    for (int stray : {7, -3}) {
        cycler->NextMaterial = stray;
        cycler->NextMaterialUsed();
        EXPECT_EQ(renderer->shared_material().name, "Red") << stray;
        EXPECT_EQ(cycler->NextMaterial, 1) << stray;
    }
}

// ---------------------------------------------------------------- spinners

TEST_F(FlightTest, PropellerTurnsOnceASecondAtAnyFrameRate) {
    for (float dt : {1.0f / 60, 1.0f / 50, 1.0f / 7, 0.25f, 1.0f}) {
        SCOPED_TRACE(dt);
        reset();
        auto& prop = spawn("Prop", {3, 2, 1}, [](te::SceneObject& o) {
            o.transform().set_euler_angles({10, 30, 0});
            o.add_component<spin>();
        });
        const te::Quat start = prop.transform().rotation();
        const Vec3 axis = prop.transform().forward();
        // Rounded, not truncated: the float quotient for a step such as 1/7 may fall just short of
        // the whole number and lose a frame.
        const int n = static_cast<int>(std::lround(1.0f / dt));
        for (int i = 1; i <= n; ++i) {
            step(1, dt);
            // Negative sense about its own nose, and it stays where it is.
            const te::Quat want =
                te::angle_axis(-360.0f * dt * static_cast<float>(i), axis) * start;
            const te::Quat got = prop.transform().rotation();
            // A quaternion and its negation are the same rotation, so the dot product may be 1 or
            // -1; hence the absolute value.
            EXPECT_NEAR(std::abs(glm::dot(got, want)), 1, 1e-5) << i;
        }
        EXPECT_NEAR(std::abs(glm::dot(prop.transform().rotation(), start)), 1, 1e-5);
        const Vec3 p = prop.transform().position();
        EXPECT_NEAR(glm::length(p - Vec3(3, 2, 1)), 0, 1e-5);
    }
}

TEST_F(FlightTest, RotationScriptTurnsAboutItsOwnVerticalAxis) {
    RotationScript* r = nullptr;
    auto& tower = spawn("Tower", {0, 0, 0}, [&](te::SceneObject& o) {
        // On its side, the tower's own up axis is horizontal, so a turn about the world's vertical
        // would give a different result.
        o.transform().set_euler_angles({0, 0, 90});  // lying on its side
        r = &o.add_component<RotationScript>();
    });
    EXPECT_FLOAT_EQ(r->speed, 2);
    r->speed = 45;
    const te::Quat start = tower.transform().rotation();
    step(50);  // 1 s
    // Multiplying on the right applies the turn in the tower's own frame. The propeller's expected
    // turn goes on the left because its axis was read in world space.
    const te::Quat want = start * te::angle_axis(45, te::kUp);
    EXPECT_NEAR(std::abs(glm::dot(tower.transform().rotation(), want)), 1, 1e-5);
}

}  // namespace
}  // namespace flight_test
