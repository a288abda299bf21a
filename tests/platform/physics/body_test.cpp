/*
 * Checks how rigid bodies answer to forces, gravity, drag, freezing and being moved by code. A
 * test sets up objects through the fixture, changes them between fixed steps, then compares
 * velocity and position with values worked out by hand from kStep. Forces gather until the next
 * step and are spent in it, so the order of set, step and read matters throughout. Raycasts show
 * where the colliders really are, apart from what the transforms say. The last tests run a pile in
 * engines of their own to compare results bit for bit, and feed in broken numbers.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "physics_fixture.h"

namespace te {
namespace {

using test::Body;

class BodyTest : public test::PhysicsTest {
  protected:
    // A ball floating in empty space, gravity off, already in the world.
    RigidBody& floating(float mass = 1, float drag = 0) {
        // Each call puts its ball in the same spot, so a test that loops has to destroy the last
        // one before it asks for another.
        SceneObject& o = object("ball", {0, 10, 0}, Body::dynamic);
        o.add_component<SphereCollider>().set_radius(0.5f);
        RigidBody& rb = body_of(o);
        rb.set_mass(mass);
        rb.set_drag(drag);
        rb.set_use_gravity(false);
        // This step takes the ball into the world; with gravity off it is still at rest
        // afterwards.
        steps(1);
        return rb;
    }
};

void expect_vec_near(const Vec3& got, const Vec3& want, float tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    float mass;
    // The whole amount, read according to the mode: a force, an acceleration, an impulse or a
    // change of velocity.
    Vec3 value;
    int parts;  // the value is added in this many equal parts within one step
    Vec3 dv;    // expected velocity change over the next step (dt = 0.02)
};

TEST_F(BodyTest, ForceModesChangeVelocityByTheirFormulas) {
    // Worked through: a force of 10 on mass 2 for 0.02 s gives 10 / 2 * 0.02 = 0.1, while as an
    // acceleration it gives 10 * 0.02 = 0.2 for any mass. The four parts of 10 on mass 4 sum to 40
    // / 4 * 0.02 = 0.2.
    const ForceCase cases[] = {
        {"force divides by mass, acts over dt",
         ForceMode::force,
         2,
         {10, 0, -4},
         1,
         {0.1f, 0, -0.04f}},
        {"acceleration ignores mass",
         ForceMode::acceleration,
         2,
         {10, 0, -4},
         1,
         {0.2f, 0, -0.08f}},
        {"acceleration ignores a large mass",
         ForceMode::acceleration,
         50,
         {10, 0, -4},
         1,
         {0.2f, 0, -0.08f}},
        {"forces within one step add up", ForceMode::force, 4, {0, 40, 0}, 4, {0, 0.2f, 0}},
        {"impulse divides by mass, no dt", ForceMode::impulse, 2, {10, 0, 0}, 1, {5, 0, 0}},
        {"velocity change is taken as is", ForceMode::velocity_change, 7, {0, 0, 3}, 1, {0, 0, 3}},
    };
    for (const ForceCase& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody& rb = floating(c.mass);
        // Starts from a velocity other than zero, so that a mode which replaced the velocity
        // instead of adding to it would show.
        rb.set_velocity({1, 2, 3});
        const Vec3 before = rb.velocity();
        for (int i = 0; i < c.parts; ++i)
            rb.add_force(c.value / float(c.parts), c.mode);
        steps(1);
        expect_vec_near(rb.velocity() - before, c.dv, 1e-5f);
        // Spent: the next step leaves the velocity alone.
        const Vec3 after = rb.velocity();
        steps(1);
        expect_vec_near(rb.velocity(), after, 1e-6f);
        scene().destroy(rb.object());
        // Lets the destroyed ball leave the world before the next one appears in its place;
        // otherwise the two could collide.
        steps(1);
    }
}

TEST_F(BodyTest, ForcesAddedInPhysicsStepsActInTheSameStep) {
    // The flight controller adds thrust from on_physics_step, before the world's step.
    struct Thruster : Component {
        RigidBody* rb = nullptr;
        void on_physics_step() override { rb->add_force({0, 0, 10}, ForceMode::acceleration); }
    };
    RigidBody& rb = floating();
    // The pointer has to be filled in before the first step, since on_physics_step() uses it
    // unchecked.
    rb.object().add_component<Thruster>().rb = &rb;
    steps(1);  // on_start
    // Noted after the starting step, so it makes no difference whether that step already pushed.
    const float before = rb.velocity().z;
    steps(5);
    EXPECT_NEAR(rb.velocity().z - before, 5 * 10 * kStep, 1e-5f);
}

TEST_F(BodyTest, GravityAndFallingForce) {
    struct Case {
        const char* name;
        bool gravity;
        float extra_down;  // force (0, -extra * mass, 0) each step, as the falling plane adds
        float dvy_per_step;
    };
    const Case cases[] = {
        {"gravity off: no vertical change", false, 0, 0},
        {"gravity on", true, 0, -9.81f * kStep},
        {"gravity plus the falling force", true, 10, -(9.81f + 10) * kStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody& rb = floating(3);
        rb.set_use_gravity(c.gravity);
        const float y0 = rb.transform().position().y;
        for (int i = 0; i < 10; ++i) {
            // Multiplied by the mass, which the force mode divides out again, so a mass of 3 falls
            // like any other. It is added afresh each step because a force lasts for one step.
            if (c.extra_down > 0) rb.add_force({0, -c.extra_down * rb.mass(), 0});
            steps(1);
        }
        // Ten steps of gravity give -1.962, and with the extra 10 on top -3.962.
        EXPECT_NEAR(rb.velocity().y, 10 * c.dvy_per_step, 1e-4f);
        if (!c.gravity) {
            // Exact equality is fair here: with no gravity and no velocity nothing is ever added
            // to the height.
            EXPECT_EQ(rb.transform().position().y, y0);
        }
        scene().destroy(rb.object());
        steps(1);
    }
}

TEST_F(BodyTest, DragFollowsItsFormula) {
    RigidBody& rb = floating(1, 2.0f);
    rb.set_velocity({10, 0, 0});
    steps(1);
    // Drag divides the speed by 1 + drag * dt, so one step gives 10 / 1.04, about 9.615. Dividing
    // can slow a body but never turn it round, however large the drag.
    EXPECT_NEAR(rb.velocity().x, 10 / (1 + 2 * kStep), 1e-5f);
    steps(9);
    EXPECT_NEAR(rb.velocity().x, 10 / std::pow(1 + 2 * kStep, 10.0f), 1e-4f);
    // Impulses are part of the same step: (v + dv) / (1 + drag dt).
    rb.set_drag(0.5f);
    // About 6.756 after the ten steps; the last check then expects 7.756 / 1.01, about 7.679.
    const float v = rb.velocity().x;
    rb.add_force({1, 0, 0}, ForceMode::velocity_change);
    steps(1);
    EXPECT_NEAR(rb.velocity().x, (v + 1) / (1 + 0.5f * kStep), 1e-5f);
}

TEST_F(BodyTest, KinematicFreezesAndReleases) {
    SceneObject& o = box("crate", {0, 20, 0}, {1, 1, 1}, Body::dynamic);
    RigidBody& rb = body_of(o);
    // Ten steps of falling reach about -1.96, so there is real motion for the freeze to remove.
    steps(10);
    ASSERT_LT(rb.velocity().y, -1.0f);

    rb.set_kinematic(true);
    // Zero straight after the call, before any step has run.
    EXPECT_EQ(rb.velocity(), Vec3(0));
    steps(1);
    const Vec3 held = o.transform().position();
    // Both the impulse and the velocity are dropped while the body is frozen, not stored up for
    // later; the checks after the release would show them.
    rb.add_force({0, 1000, 0}, ForceMode::impulse);
    rb.set_velocity({5, 5, 5});
    steps(20);
    EXPECT_EQ(o.transform().position(), held);
    EXPECT_EQ(rb.velocity(), Vec3(0));

    // Moved by code, it stays where it was put.
    o.transform().set_position({3, 30, 0});
    steps(5);
    EXPECT_EQ(o.transform().position(), Vec3(3, 30, 0));

    // Released, it starts from rest.
    rb.set_kinematic(false);
    steps(1);
    // Exactly one step of gravity: neither the speed from before the freeze nor the 5 and the
    // impulse given during it come back.
    EXPECT_NEAR(rb.velocity().y, -9.81f * kStep, 1e-5f);
    EXPECT_EQ(rb.velocity().x, 0);
    steps(10);
    EXPECT_LT(o.transform().position().y, 30.0f - 0.1f);

    // A velocity given right after the release is kept.
    rb.set_kinematic(true);
    steps(1);
    rb.set_kinematic(false);
    // Has to follow the release, because a velocity set on a kinematic body is thrown away.
    rb.set_velocity({3, 0, 0});
    EXPECT_EQ(rb.velocity(), Vec3(3, 0, 0));
    steps(1);
    EXPECT_NEAR(rb.velocity().x, 3, 1e-5f);
}

TEST_F(BodyTest, BodiesWriteBackAndCarryTheirChildren) {
    SceneObject& car = object("car", {0, 5, 0}, Body::dynamic);
    // The roof has a collider but no body of its own, so the collider belongs to the car's body
    // and must travel with it, 1 up and 2 along z from the car.
    SceneObject& roof = object("roof", {0, 6, 2}, Body::none, &car);
    add_box(roof, {1, 0.2f, 1});
    // The top is at 0.5, far below the car, which is still in free fall after three steps.
    box("ground", {0, 0, 0}, {50, 1, 50});
    steps(3);
    const float fallen = car.transform().position().y;
    EXPECT_LT(fallen, 5.0f);
    // The child keeps its offset and its collider went with it.
    EXPECT_NEAR(roof.transform().position().y, fallen + 1, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(raycast(scene(), {0, 20, 2}, {0, -1, 0}, 50, ~0, &hit));
    EXPECT_EQ(hit.collider->object().name(), "roof");
    // The top face of the roof: 1 above the car plus half its thickness of 0.2.
    EXPECT_NEAR(hit.point.y, fallen + 1.1f, 1e-3f);

    // Placing a body by code keeps its velocity.
    RigidBody& rb = body_of(car);
    // With gravity off the velocity given next is the sole cause of motion, so one step from -10
    // must end at -9.96.
    rb.set_use_gravity(false);
    rb.set_velocity({2, 0, 0});
    car.transform().set_position({-10, 8, 0});
    steps(1);
    EXPECT_NEAR(car.transform().position().x, -10 + 2 * kStep, 1e-5f);
    EXPECT_NEAR(rb.velocity().x, 2, 1e-5f);
}

// Bodies and scenery leave the world and others take their places in it; every body still
// awake must be looked at where it is now, so each one left lands on the ground, and a
// kinematic platform moved by code still carries its speed to what it pushes.
TEST_F(BodyTest, BodiesLeftAfterOthersGoStillMeetTheGround) {
    box("ground", {0, -0.5f, 0}, {100, 1, 100});
    std::vector<SceneObject*> crates;
    // Three apart and 1 wide, so the crates fall side by side without touching.
    for (int i = 0; i < 6; ++i)
        crates.push_back(
            &box("crate" + std::to_string(i), {i * 3.0f, 4, 0}, {1, 1, 1}, Body::dynamic));
    SceneObject& wall = box("wall", {0, 0.5f, 10}, {1, 1, 1});
    SceneObject& pusher = box("pusher", {-20, 0.5f, -10}, {1, 1, 1}, Body::kinematic);
    SceneObject& pushed = box("pushed", {-18, 0.5f, -10}, {1, 1, 1}, Body::dynamic);
    // Everything has to be in the world before the removals, or they would test nothing.
    steps(2);
    // One is taken from the front and one from the middle, with a piece of scenery between them,
    // so that the places of those left are disturbed in different ways.
    scene().destroy(*crates[0]);
    scene().destroy(wall);
    scene().destroy(*crates[3]);
    // 2.4 seconds, while the fall of 3.5 takes less than one. A crate at rest has its centre at
    // 0.5, half its height above the ground's top at 0.
    steps(120);
    for (int i : {1, 2, 4, 5})
        EXPECT_NEAR(crates[i]->transform().position().y, 0.5f, 0.05f) << i;
    for (int i = 0; i < 60; ++i) {
        // 0.1 a step is 5 a second. After 60 steps the pusher's centre is at -14 and its front at
        // -13.5, so the pushed crate, which began 1 clear of it, must be beyond -14.
        pusher.transform().set_position(pusher.transform().position() + Vec3(0.1f, 0, 0));
        steps(1);
    }
    EXPECT_GT(pushed.transform().position().x, -14.0f);
}

TEST_F(BodyTest, FastBodiesStillSlideAlongTheGround) {
    box("ground", {0, -0.5f, 0}, {1000, 1, 1000});
    SceneObject& car = box("car", {0, 0.5f, 0}, {1, 1, 2}, Body::dynamic);
    steps(20);  // settled on the ground
    // 100 a second is 2 a step, as far as the car is long. Ten steps would cover 20 without loss;
    // asking for 15 leaves room for friction but not for snagging on the ground.
    body_of(car).set_velocity({0, 0, 100});
    steps(10);
    EXPECT_GT(car.transform().position().z, 15.0f);
    EXPECT_NEAR(car.transform().position().y, 0.5f, 0.05f);
}

TEST_F(BodyTest, NestedBodiesEachMoveOnce) {
    SceneObject& outer = box("outer", {0, 10, 0}, {1, 1, 1}, Body::dynamic);
    // Child of the outer body in the scene, yet a body itself. If it were carried by its parent as
    // well as moved by its own fall, it would drop by twice the distance.
    SceneObject& inner = object("inner", {0, 20, 0}, Body::dynamic, &outer);
    add_box(inner, {1, 1, 1});
    steps(10);
    const float fallen = 10 - outer.transform().position().y;
    ASSERT_GT(fallen, 0.1f);
    EXPECT_NEAR(inner.transform().position().y, 20 - fallen, 1e-4f);
}

TEST_F(BodyTest, MeshesDoNotMoveWithBodies) {
    SceneObject& o = object("raft", {0, 5, 0}, Body::kinematic);
    auto& mesh = o.add_component<MeshCollider>();
    mesh.set_vertices({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}});
    mesh.set_triangles({0, 1, 2});
    steps(3);
    // One message after three steps: the warning is given once, not on each step.
    EXPECT_EQ(log().count("MeshCollider on 'raft' moves with a rigid body; mesh colliders are "
                          "static scenery only, so it is left out"),
              1u);
    // The ray passes through the height of the raft, so a miss proves that its mesh was really
    // left out.
    EXPECT_FALSE(raycast(scene(), {0, 10, 0}, {0, -1, 0}, 20, ~0));
}

TEST_F(BodyTest, AngularVelocityIsDegreesAboutWorldAxes) {
    RigidBody& rb = floating();
    // Any drag would eat into the turn, and 90 degrees a second for one second would no longer
    // come to 90.
    rb.set_angular_drag(0);
    rb.set_angular_velocity({0, 90, 0});
    steps(50);                                                // one second
    EXPECT_NEAR(rb.transform().euler_angles().y, 90, 0.05f);  // +y turns to the right
    EXPECT_NEAR(rb.angular_velocity().y, 90, 1e-3f);

    rb.set_freeze_rotation(true);
    const Quat held = rb.transform().rotation();
    // Set after the freeze, and still dropped: the rotation stays identical and the velocity reads
    // zero.
    rb.set_angular_velocity({30, 0, 0});
    steps(20);
    EXPECT_EQ(rb.transform().rotation(), held);
    EXPECT_EQ(rb.angular_velocity(), Vec3(0));
}

TEST_F(BodyTest, NoStepsWhileTimeStandsStill) {
    SceneObject& o = box("crate", {0, 20, 0}, {1, 1, 1}, Body::dynamic);
    steps(5);
    const Vec3 at = o.transform().position();
    engine().time().set_scale(0);
    // Steps asked for at time scale 0 must not move the crate at all, hence the exact comparison.
    steps(30);
    EXPECT_EQ(o.transform().position(), at);
    engine().time().set_scale(1);
    steps(1);
    EXPECT_LT(o.transform().position().y, at.y);
}

TEST_F(BodyTest, LeavingTheWorldKeepsTheMotion) {
    RigidBody& rb = floating();
    rb.set_velocity({0, 0, 4});
    steps(2);
    rb.object().set_active(false);
    steps(5);
    // Two steps at 4 a second make 0.16, and the five spent inactive add nothing. One more step
    // after the return brings it to 0.24, so the velocity was kept meanwhile.
    EXPECT_EQ(rb.transform().position().z, 4 * 2 * kStep);
    rb.object().set_active(true);
    steps(1);
    EXPECT_NEAR(rb.velocity().z, 4, 1e-6f);
    EXPECT_NEAR(rb.transform().position().z, 4 * 3 * kStep, 1e-5f);
}

// A tumbling pile; the same inputs must give the same bits on every run.
std::vector<float> pile_after(int steps_count) {
    // Each call has an engine of its own, so nothing such as cached contacts can carry over from
    // one run to the next.
    Engine engine;
    auto& scene = engine.scene();
    auto& ground = scene.create_object("ground");
    ground.add_component<BoxCollider>().set_size({40, 1, 40});
    for (int i = 0; i < 12; ++i) {
        auto& o = scene.create_object(fmt::format("b{}", i));
        // The small sideways shifts and the growing tilts make the bodies land on one another off
        // centre, so the pile tumbles and many contacts have to be solved.
        o.transform().set_position({0.3f * (i % 3), 2.0f + 1.1f * i, 0.2f * (i % 2)});
        o.transform().set_euler_angles({7.0f * i, 11.0f * i, 3.0f * i});
        o.add_component<RigidBody>().set_mass(1 + i % 4);
        if (i % 2)
            o.add_component<BoxCollider>().set_size({1, 0.5f, 1.5f});
        else
            o.add_component<SphereCollider>().set_radius(0.45f);
    }
    engine.run_frames(steps_count, 0.02f);
    std::vector<float> out;
    for (auto& o : scene.objects()) {
        const Vec3 p = o->transform().position();
        const Quat q = o->transform().rotation();
        // Position and rotation of each object, in scene order, which has to be the same in both
        // runs for the lists to line up.
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST_F(BodyTest, SameInputsSameResults) {
    const auto a = pile_after(150);
    const auto b = pile_after(150);
    // Must stop the test on a mismatch, as the comparison below reads as many bytes from the
    // second list as the first one holds.
    ASSERT_EQ(a.size(), b.size());
    // Compares bits, not values: == would take 0.0 and -0.0 for equal.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST_F(BodyTest, BadValuesNeverBreakTheWorld) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    box("ground", {0, 0, 0}, {20, 1, 20});
    // A size with a NaN, a negative and a zero side, all on a body that moves.
    SceneObject& a = box("a", {0, 3, 0}, {nan, -2, 0}, Body::dynamic);
    body_of(a).set_mass(-5);  // clamped, as a scene file value would be
    body_of(a).set_drag(nan);
    SceneObject& b = object("b", {2, 3, 0}, Body::dynamic);
    b.add_component<SphereCollider>().set_radius(inf);
    auto& cap = b.add_component<CapsuleCollider>();
    cap.set_direction(7);
    cap.set_height(-1);
    SceneObject& m = object("m", {0, -5, 0});
    auto& mesh = m.add_component<MeshCollider>();
    mesh.set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {nan, 0, 0}});
    // The first triangle is good. The second points at vertex 9 of four, the third uses the NaN
    // vertex, and the last two indices are one short of a triangle and start with -1.
    mesh.set_triangles({0, 1, 2, 0, 1, 9, 0, 3, 1, -1, 0});
    SceneObject& empty = object("empty", {0, -8, 0});
    empty.add_component<MeshCollider>();
    RigidBody& rb = body_of(a);
    rb.set_mass(nan);
    rb.set_velocity({nan, 0, 0});
    rb.add_force({inf, 0, 0});
    steps(30);
    EXPECT_TRUE(std::isfinite(a.transform().position().y));
    EXPECT_TRUE(std::isfinite(b.transform().position().y));
    EXPECT_GT(rb.mass(), 0);
    // Done after the finite checks above, since the point now is that stepping and the rays below
    // still work, not where this body ends up.
    b.transform().set_position({nan, nan, nan});
    steps(5);
    RaycastHit hit;
    // A ray without direction, one with a NaN length and a line without length all report no hit;
    // an infinite length is allowed and finds one.
    EXPECT_FALSE(raycast(scene(), {0, 5, 0}, {0, 0, 0}, 10, ~0, &hit));
    EXPECT_FALSE(raycast(scene(), {0, 5, 0}, {0, -1, 0}, nan, ~0, &hit));
    EXPECT_FALSE(linecast(scene(), {1, 1, 1}, {1, 1, 1}, ~0, &hit));
    EXPECT_TRUE(raycast(scene(), {0.2f, 5, 0.2f}, {0, -1, 0}, inf, 1, &hit));
    // The valid triangle of the mesh is there; the broken ones are not.
    EXPECT_TRUE(raycast(scene(), {0.2f, -4, 0.2f}, {0, -1, 0}, 10, 1, &hit));
    // The ray starts at -4, below the ground box, and x + z = 0.4 lies inside the good triangle,
    // so nothing but that mesh can answer.
    EXPECT_EQ(hit.object->name(), "m");
}

}  // namespace
}  // namespace te
