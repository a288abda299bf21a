/*
 * Loads scenes from JSON text and checks the physics world that results: component fields, the
 * number of world objects, which body a collider belongs to, and what rays hit. One level text
 * serves several tests; they load it, then change the scene by loading another over it or by
 * copying an object out of it. World object counts are the main evidence, since colliders that
 * share a body count once and anything left behind by an old scene would raise the number.
 */
#include <gmock/gmock.h>

#include "physics_fixture.h"

namespace te {
namespace {

using test::Body;

class PhysicsSceneTest : public test::PhysicsTest {};

// The wing has a collider but no RigidBody of its own, so it belongs to the body of its parent,
// the plane. Both sit on layer 8 and the other objects name no layer, which lets a ray mask tell
// them apart.
constexpr const char* kLevel = R"({"objects": [
    {"id": "ground", "name": "Ground", "position": [0, 0, 0], "components": [
        {"type": "MeshCollider",
         "vertices": [[-50, 0, -50], [50, 0, -50], [50, 0, 50], [-50, 0, 50]],
         "triangles": [0, 1, 2, 0, 2, 3]}]},
    {"id": "plane", "name": "Plane", "tag": "Player", "layer": 8, "position": [0, 5, 0],
     "components": [
        {"type": "RigidBody", "mass": 1200, "drag": 0.5, "angular_drag": 2,
         "use_gravity": false, "is_kinematic": true, "freeze_rotation": true},
        {"type": "CapsuleCollider", "radius": 1, "height": 12, "direction": 2,
         "center": [0, 0.5, 0]}]},
    {"id": "wing", "name": "Wing", "parent": "plane", "layer": 8, "position": [0, 0, 0],
     "components": [{"type": "BoxCollider", "size": [14, 0.3, 2]}]},
    {"id": "stop", "name": "Stop", "position": [0, 1, 40], "components": [
        {"type": "BoxCollider", "is_trigger": true, "size": [20, 10, 10]}]},
    {"id": "ball", "name": "Ball", "position": [0, 3, 40], "components": [
        {"type": "SphereCollider", "radius": 0.5}]}
]})";

TEST_F(PhysicsSceneTest, TheWorldExistsFromTheLoadOfAnEmptyScene) {
    ASSERT_EQ(engine().find_system<PhysicsWorld>(), nullptr);
    load(R"({"objects": [{"id": "a", "name": "A"}]})");
    PhysicsWorld* world = engine().find_system<PhysicsWorld>();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->world_object_count(), 0U);
    // A body made later joins that same world.
    SceneObject& box = scene().create_object("Box");
    // A collider is enough to enter the world; no RigidBody is needed.
    box.add_component<BoxCollider>();
    EXPECT_EQ(engine().find_system<PhysicsWorld>(), world);
    EXPECT_EQ(world->world_object_count(), 1U);
}

TEST_F(PhysicsSceneTest, BodyFieldsFromAFileAreClampedAsInCode) {
    load(R"({"objects": [
        {"id": "a", "name": "A", "components": [{"type": "RigidBody", "mass": -5, "drag": -1}]},
        {"id": "b", "name": "B", "components": [
            {"type": "RigidBody", "mass": 1e12, "angular_drag": -2}]}]})");
    // Bodies set up through the setters give the expected values, so the test holds whatever the
    // exact mass limits are.
    RigidBody code_a;
    code_a.set_mass(-5);
    RigidBody code_b;
    code_b.set_mass(1e12f);
    const RigidBody& a = *find("A").get_component<RigidBody>();
    const RigidBody& b = *find("B").get_component<RigidBody>();
    EXPECT_EQ(a.mass(), code_a.mass());
    EXPECT_GT(a.mass(), 0);
    EXPECT_EQ(b.mass(), code_b.mass());
    EXPECT_EQ(a.drag(), 0);
    EXPECT_EQ(b.angular_drag(), 0);
}

TEST_F(PhysicsSceneTest, SceneFilesBuildPhysics) {
    load(kLevel);
    const RigidBody& rb = *find("Plane").get_component<RigidBody>();
    EXPECT_EQ(rb.mass(), 1200);
    EXPECT_EQ(rb.drag(), 0.5f);
    EXPECT_EQ(rb.angular_drag(), 2);
    EXPECT_FALSE(rb.use_gravity());
    EXPECT_TRUE(rb.is_kinematic());
    EXPECT_TRUE(rb.freeze_rotation());
    const auto& cap = *find("Plane").get_component<CapsuleCollider>();
    EXPECT_EQ(cap.height(), 12);
    EXPECT_EQ(cap.direction(), 2);
    EXPECT_EQ(cap.center(), Vec3(0, 0.5f, 0));
    EXPECT_TRUE(find("Stop").get_component<BoxCollider>()->is_trigger());
    EXPECT_EQ(find("Ground").get_component<MeshCollider>()->triangles().size(), 6u);
    // Ground, plane (one body for both colliders), stop zone, ball.
    EXPECT_EQ(world().world_object_count(), 4u);
    EXPECT_EQ(find("Wing").get_component<BoxCollider>()->attached_body(), &rb);

    RaycastHit hit;
    // The wing reaches from x = -7 to 7, so x = 6 is over it but clear of the capsule, whose
    // radius is 1. Its top is at 5 + 0.3 / 2 = 5.15.
    ASSERT_TRUE(raycast(scene(), {6, 20, 0}, {0, -1, 0}, 50, 1 << 8, &hit));
    EXPECT_EQ(hit.object->name(), "Wing");
    EXPECT_NEAR(hit.point.y, 5.15f, 1e-3f);
    // Mask 1 selects layer 0 alone, so the same ray passes through the wing to the ground.
    ASSERT_TRUE(raycast(scene(), {6, 20, 0}, {0, -1, 0}, 50, 1, &hit));
    EXPECT_EQ(hit.object->name(), "Ground");
}

TEST_F(PhysicsSceneTest, SceneFilesAreChecked) {
    EXPECT_THAT(error_of(R"({"objects": [{"id": "a", "components": [{"type": "Collider"}]}]})"),
                ::testing::HasSubstr("unknown component type 'Collider'"));
    // A field that another collider type accepts is still refused here, and the message names both
    // component and field.
    EXPECT_THAT(
        error_of(
            R"({"objects": [{"id": "a", "components": [{"type": "BoxCollider", "radius": 1}]}]})"),
        ::testing::HasSubstr("BoxCollider.radius"));
    EXPECT_THAT(
        error_of(
            R"({"objects": [{"id": "a", "components": [{"type": "RigidBody", "mass": "x"}]}]})"),
        ::testing::HasSubstr("RigidBody.mass"));
}

TEST_F(PhysicsSceneTest, SceneChangeDropsEveryBody) {
    load(kLevel);
    // At x = 100 the box is beyond the ground mesh, which ends at x = 50, so it falls freely and
    // reports no collision before the second load.
    SceneObject& keeper = box("keeper", {100, 0, 0}, {1, 1, 1}, Body::dynamic);
    scene().keep_alive(keeper);
    listen(keeper);
    steps(5);
    EXPECT_EQ(world().world_object_count(), 5u);
    // The reference does not keep the collider alive: it turns false once the load has destroyed
    // it.
    Ref<Collider> old_ground(find("Ground").get_component<MeshCollider>());

    load(R"({"objects": [
        {"id": "floor", "name": "Floor", "position": [100, -2, 0], "components": [
            {"type": "BoxCollider", "size": [10, 1, 10]}]}
    ]})",
         "Other");
    EXPECT_FALSE(old_ground);
    EXPECT_EQ(world().world_object_count(), 2u);  // the kept body and the new floor
    // The kept box starts with its underside at -0.5 and the floor's top is at -1.5, a fall of
    // about one unit that two seconds easily cover. The single collision also shows that its
    // listener outlived the load.
    run_for(2, kStep);
    EXPECT_EQ(count("collision", "keeper"), 1u);
    EXPECT_EQ(heard_.back().other, "Floor");
    // The new floor spans x = 95 to 105, so a ray at x = 0 on all layers could only hit something
    // left from the old level.
    EXPECT_FALSE(raycast(scene(), {0, 20, 0}, {0, -1, 0}, 50, ~0));

    // And with the whole engine going, nothing is left behind.
    load(kLevel, "Again");
    steps(3);
}

TEST_F(PhysicsSceneTest, CopiesOfTemplatesJoinTheWorld) {
    load(kLevel);
    SceneObject& copy = scene().instantiate(find("Plane"), {0, 5, 100}, quat_identity());
    // The copied plane and its copied wing share one body, so four objects become five.
    EXPECT_EQ(world().world_object_count(), 5u);
    EXPECT_NE(copy.get_component<RigidBody>(), find("Plane").get_component<RigidBody>());
    RaycastHit hit;
    ASSERT_TRUE(raycast(scene(), {6, 20, 100}, {0, -1, 0}, 50, 1 << 8, &hit));
    // Original and copy can't be told apart by the wing's name, so the transform's address is
    // compared.
    EXPECT_EQ(&hit.object->transform(), &copy.children().front()->transform());
}

}  // namespace
}  // namespace te
