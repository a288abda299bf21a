/*
 * Casts rays and lines into small scenes and checks what they hit, where, and how soon a change to
 * the scene shows in the answer. Single casts are checked first against known surfaces, then after
 * moves, toggles, re-parenting and physics steps, including casts repeated from one place. Batched
 * casts are then compared with single ones, which serve as the reference, and highest_hit is
 * compared with the highest point of a batch. Most tests are tables of cases: a loop builds or
 * changes a scene, casts, and clears up before the next case.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "physics_fixture.h"

namespace te {
namespace {

using test::Body;

class QueryTest : public test::PhysicsTest {
  protected:
    // A wall on layer 3 whose near face stands at x = 9.5.
    SceneObject& wall() {
        SceneObject& w = box("wall", {10, 0, 0}, {1, 4, 4});
        // Layer 3 answers to mask bit 1 << 3, so a cast with mask 1 does not see the wall.
        w.set_layer(3);
        return w;
    }
};

// The tolerance applies to each component by itself, not to the length of the difference.
void expect_vec_near(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

struct CastCase {
    const char* name;
    // The flag changes the meaning of `to`: an end point for a line, a direction for a ray. Line
    // cases leave `reach` at 0, since it is not passed on.
    bool line;  // linecast from `from` to `to`, else a ray along `to` for `reach`
    Vec3 from, to;
    float reach;
    int mask;
    bool hits;
    Vec3 point;
    Vec3 normal;
};

TEST_F(QueryTest, CastsRespectMasksAndReportTheSurface) {
    wall();
    constexpr int kWall = 1 << 3;
    // The wall spans x from 9.5 to 10.5 and y and z from -2 to 2. So a reach of 9.4 falls short by
    // 0.1, a line from x = 20 meets the far face at 10.5, and a line at y = 3 passes above it.
    const CastCase cases[] = {
        {"ray on the wall's layer",
         false,
         {0, 0, 0},
         {1, 0, 0},
         100,
         kWall,
         true,
         {9.5f, 0, 0},
         {-1, 0, 0}},
        {"ray with every layer",
         false,
         {0, 1, 1},
         {1, 0, 0},
         100,
         ~0,
         true,
         {9.5f, 1, 1},
         {-1, 0, 0}},
        {"direction need not be unit",
         false,
         {0, 0, 0},
         {5, 0, 0},
         100,
         kWall,
         true,
         {9.5f, 0, 0},
         {-1, 0, 0}},
        {"mask 1 is layer 0 only", false, {0, 0, 0}, {1, 0, 0}, 100, 1, false, {}, {}},
        {"mask 0 never hits", false, {0, 0, 0}, {1, 0, 0}, 100, 0, false, {}, {}},
        {"too short", false, {0, 0, 0}, {1, 0, 0}, 9.4f, kWall, false, {}, {}},
        {"pointing away", false, {0, 0, 0}, {-1, 0, 0}, 100, ~0, false, {}, {}},
        {"line through the wall",
         true,
         {0, 0, 0},
         {20, 0, 0},
         0,
         kWall,
         true,
         {9.5f, 0, 0},
         {-1, 0, 0}},
        {"line from the far side",
         true,
         {20, 0, 0},
         {0, 0, 0},
         0,
         kWall,
         true,
         {10.5f, 0, 0},
         {1, 0, 0}},
        {"line stopping short", true, {0, 0, 0}, {9.4f, 0, 0}, 0, ~0, false, {}, {}},
        {"line on other layers", true, {0, 0, 0}, {20, 0, 0}, 0, ~kWall, false, {}, {}},
        {"line passing beside", true, {0, 3, 0}, {20, 3, 0}, 0, ~0, false, {}, {}},
    };
    for (const CastCase& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        // A value no cast reports, so the check for 0 after a miss proves that the record was
        // reset and not just left alone.
        hit.distance = -1;
        const bool got = c.line ? linecast(scene(), c.from, c.to, c.mask, &hit)
                                : raycast(scene(), c.from, c.to, c.reach, c.mask, &hit);
        ASSERT_EQ(got, c.hits);
        if (!c.hits) {
            EXPECT_FALSE(hit.collider);  // a miss leaves an empty record
            EXPECT_EQ(hit.distance, 0);
            continue;
        }
        expect_vec_near(hit.point, c.point);
        expect_vec_near(hit.normal, c.normal);
        // Distance is in world units whatever the length of the direction: the ray along {5, 0, 0}
        // must report 9.5, not 9.5 / 5 = 1.9.
        EXPECT_NEAR(hit.distance, glm::length(c.point - c.from), 1e-3f);
        ASSERT_TRUE(hit.collider);
        EXPECT_EQ(hit.object->name(), "wall");
        // Compares addresses: the reported object must be the very one that owns the reported
        // collider.
        EXPECT_EQ(&hit.collider->object(), hit.object.get());
    }
}

TEST_F(QueryTest, TriggersInactiveObjectsAndOwnInsidesAreNotHit) {
    SceneObject& w = wall();
    // Stands between the origin and the wall, from x = 4.5 to 5.5, so a cast that counted triggers
    // would stop here.
    box("zone", {5, 0, 0}, {1, 4, 4}, Body::none, true);
    RaycastHit hit;
    ASSERT_TRUE(raycast(scene(), {0, 0, 0}, {1, 0, 0}, 100, ~0, &hit));
    EXPECT_EQ(hit.object->name(), "wall");  // through the zone

    // Deactivation counts at once, no step needed; so does coming back.
    w.set_active(false);
    EXPECT_FALSE(raycast(scene(), {0, 0, 0}, {1, 0, 0}, 100, ~0));
    w.set_active(true);
    EXPECT_TRUE(raycast(scene(), {0, 0, 0}, {1, 0, 0}, 100, ~0));
    // Switches off the collider alone, with its object still active; that too counts without a
    // step.
    w.get_component<BoxCollider>()->set_enabled(false);
    EXPECT_FALSE(raycast(scene(), {0, 0, 0}, {1, 0, 0}, 100, ~0));
    w.get_component<BoxCollider>()->set_enabled(true);

    // A ground probe from inside the plane's own collider finds the ground, not the plane.
    box("ground", {0, -10, 0}, {50, 1, 50});
    // The plane's box spans y from -5.5 to -4.5, and the ground's top is at -9.5. A probe from the
    // centre at -5 therefore travels 4.5.
    SceneObject& plane = box("plane", {0, -5, 0}, {2, 1, 4}, Body::kinematic);
    // The capsule and the sphere share the plane's centre, so the probe starts inside three
    // colliders at once and has to ignore them all.
    plane.add_component<CapsuleCollider>().set_direction(2);
    plane.add_component<SphereCollider>().set_radius(1);
    ASSERT_TRUE(
        raycast(scene(), plane.transform().position(), -plane.transform().up(), 20, 1, &hit));
    EXPECT_EQ(hit.object->name(), "ground");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // From outside, the plane is hit.
    ASSERT_TRUE(raycast(scene(), {0, 0, 0}, {0, -1, 0}, 20, 1, &hit));
    EXPECT_EQ(hit.object->name(), "plane");
}

struct ShapeCase {
    const char* name;
    // Adds the collider to a fresh object at the origin and may turn or scale that object first.
    std::function<void(SceneObject&)> build;
    // `dir` must be of unit length and meet the surface head on, because the expected normal is
    // taken as -dir.
    Vec3 from, dir;
    Vec3 point;
};

TEST_F(QueryTest, EveryShapeIsHitOnItsSurface) {
    const ShapeCase cases[] = {
        {"sphere",
         [](SceneObject& o) { o.add_component<SphereCollider>().set_radius(2); },
         {0, 10, 0},
         {0, -1, 0},
         {0, 2, 0}},
        {"scaled sphere takes the largest axis",
         [](SceneObject& o) {
             // The radius of 1 grows to 3 in every direction, not just along y: the cast along x
             // meets the sphere at 3, where scaling by axis would give 1.
             o.transform().set_local_scale({1, 3, 1});
             o.add_component<SphereCollider>().set_radius(1);
         },
         {10, 0, 0},
         {-1, 0, 0},
         {3, 0, 0}},
        {"upright capsule top",
         [](SceneObject& o) {
             auto& c = o.add_component<CapsuleCollider>();
             c.set_radius(0.5f);
             // The height includes the round ends: half of 3 puts the top at 1.5. Were the caps
             // added on, it would be at 2. With no direction set, the capsule stands along y.
             c.set_height(3);
         },
         {0, 10, 0},
         {0, -1, 0},
         {0, 1.5f, 0}},
        {"capsule along z, from the front",
         [](SceneObject& o) {
             auto& c = o.add_component<CapsuleCollider>();
             c.set_radius(0.5f);
             c.set_height(4);
             // Direction 2 is the z axis, so half the height of 4 puts the front tip at z = 2.
             c.set_direction(2);
         },
         {0, 0, 10},
         {0, 0, -1},
         {0, 0, 2}},
        {"capsule along x, from above",
         [](SceneObject& o) {
             auto& c = o.add_component<CapsuleCollider>();
             c.set_radius(0.5f);
             c.set_height(4);
             // Direction 0 is the x axis. The straight part runs to 2 - 0.5 = 1.5 on either side,
             // so a cast at x = 1.2 meets it at the full radius with an upright normal.
             c.set_direction(0);
         },
         {1.2f, 10, 0},
         {0, -1, 0},
         {1.2f, 0.5f, 0}},
        {"box with an offset centre",
         [](SceneObject& o) {
             auto& c = o.add_component<BoxCollider>();
             // The offset lifts the box to span y from 0 to 2, so its top is at 2 and not at 1.
             c.set_center({0, 1, 0});
             c.set_size({2, 2, 2});
         },
         {0, 10, 0},
         {0, -1, 0},
         {0, 2, 0}},
        {"turned and scaled box",
         [](SceneObject& o) {
             o.transform().set_euler_angles({0, 90, 0});
             o.transform().set_local_scale({1, 1, 4});  // 4 along its forward, now world x
             // No size is set, so the default of one unit is what gets scaled: 4 along world x,
             // with the face at 2.
             o.add_component<BoxCollider>();
         },
         {10, 0, 0},
         {-1, 0, 0},
         {2, 0, 0}},
        {"mesh quad, hit from above",
         [](SceneObject& o) {
             auto& m = o.add_component<MeshCollider>();
             m.set_vertices({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}});
             // The two triangles share the diagonal from corner 0 to corner 2, where x equals z.
             // The cast at x = 1, z = 1 lands right on that edge, so a gap between the triangles
             // would show as a miss.
             m.set_triangles({0, 1, 2, 0, 2, 3});
         },
         {1, 10, 1},
         {0, -1, 0},
         {1, 0, 1}},
        {"mesh quad, hit from below",
         [](SceneObject& o) {
             auto& m = o.add_component<MeshCollider>();
             m.set_vertices({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}});
             // The same winding as above, met from the other side: the quad is solid from both
             // sides, and the normal has to turn towards the cast, here pointing down.
             m.set_triangles({0, 1, 2, 0, 2, 3});
         },
         {1, -10, 1},
         {0, 1, 0},
         {1, 0, 1}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = object("shape", {0, 0, 0});
        c.build(o);
        RaycastHit hit;
        ASSERT_TRUE(raycast(scene(), c.from, c.dir, 100, ~0, &hit));
        expect_vec_near(hit.point, c.point);
        expect_vec_near(hit.normal, -c.dir);
        // Each shape stands at the origin, so a leftover one could be hit in place of the next
        // case's shape.
        scene().destroy(o);
        steps(1);
    }
}

TEST_F(QueryTest, CastsSeeObjectsWhereGameCodePutThem) {
    SceneObject& w = wall();
    // No step follows: the cast has to pick up the new place by itself, with the near face at 20 -
    // 0.5 = 19.5.
    w.transform().set_position({20, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(raycast(scene(), {0, 0, 0}, {1, 0, 0}, 100, ~0, &hit));
    EXPECT_NEAR(hit.point.x, 19.5f, 1e-3f);

    // Re-parented under a moved parent, it goes with the parent.
    SceneObject& parent = object("parent", {0, 0, 5});
    // Re-parenting keeps the world place by default. The wall stays at z = 0 under a parent at z =
    // 5, an offset of -5, so moving the parent to z = 0 carries it to z = -5.
    w.set_parent(&parent);
    parent.transform().set_position({0, 0, 0});
    EXPECT_FALSE(raycast(scene(), {0, 0, 0}, {1, 0, 0}, 100, ~0));
    ASSERT_TRUE(raycast(scene(), {0, 0, -5}, {1, 0, 0}, 100, ~0, &hit));
    EXPECT_NEAR(hit.point.x, 19.5f, 1e-3f);

    // Re-parented under a body, it moves with the body.
    SceneObject& cart = box("cart", {0, 30, 0}, {1, 1, 1}, Body::dynamic);
    w.set_parent(&cart);
    // Given as a world place, 3 units beside the cart, so the cast down at z = 3 passes the cart
    // and can meet the wall.
    w.transform().set_position({0, 30, 3});
    EXPECT_EQ(world().world_object_count(), 1u);  // one body; the wall is part of it
    steps(10);
    const float dropped = 30 - cart.transform().position().y;
    // Makes sure the cart has really fallen; otherwise a wall left behind at its old height could
    // pass the next check.
    ASSERT_GT(dropped, 0.1f);
    ASSERT_TRUE(raycast(scene(), {0, 40, 3}, {0, -1, 0}, 100, ~0, &hit));
    EXPECT_EQ(hit.object->name(), "wall");
    // The wall's centre was at y = 30 and half its height is 2, so its top started at 32 and has
    // come down as far as the cart.
    EXPECT_NEAR(hit.point.y, 32 - dropped, 1e-3f);

    // A size changed by code counts from the next step.
    w.set_parent(nullptr);
    w.transform().set_position({0, 0, 0});
    w.get_component<BoxCollider>()->set_size({1, 1, 10});
    steps(1);
    ASSERT_TRUE(raycast(scene(), {0, 0, 20}, {0, 0, -1}, 100, ~0, &hit));
    // A depth of 10 about z = 0 puts the near face at 5; the old depth of 4 would give 2.
    EXPECT_NEAR(hit.point.z, 5, 1e-3f);
}

// Once the world has settled, nothing but the changes themselves tells it what to look at:
// each case makes one change some steps after the last change of structure.
struct ChangeCase {
    const char* name;
    // Called with the settled objects; a case may change one of them or, as with the added part,
    // build on to them.
    std::function<void(SceneObject& base, SceneObject& post, SceneObject& arm)> change;
    Vec3 from;  // a ray along +x from here
    // When this is false, hit_x is not looked at.
    bool hits;
    float hit_x;
};

TEST_F(QueryTest, CastsSeeChangesMadeLongAfterTheLastChangeOfStructure) {
    // Before any change the post's near face is at x = 9.5 and the arm's at x = -0.5 on the line z
    // = -30. Turning the base by 180 degrees takes the post to x = -10, so its face is at -10.5.
    // Doubling x puts it at 20 with a half width of 1, so 19.
    const ChangeCase cases[] = {
        {"nothing changed", [](SceneObject&, SceneObject&, SceneObject&) {}, {0, 0, 0}, true, 9.5f},
        {"grandparent moved",
         [](SceneObject& base, SceneObject&, SceneObject&) {
             base.transform().set_position({0, 0, 20});
         },
         {0, 0, 20},
         true,
         9.5f},
        {"grandparent turned",
         [](SceneObject& base, SceneObject&, SceneObject&) {
             base.transform().set_euler_angles({0, 180, 0});
         },
         {-20, 0, 0},
         true,
         -10.5f},
        {"grandparent scaled",
         [](SceneObject& base, SceneObject&, SceneObject&) {
             base.transform().set_local_scale({2, 1, 1});
         },
         {0, 0, 0},
         true,
         19.0f},
        {"size set",
         [](SceneObject&, SceneObject& post, SceneObject&) {
             // The wider box grows to both sides of its centre, so the near face moves to 10 - 1.5
             // = 8.5.
             post.get_component<BoxCollider>()->set_size({3, 4, 1});
         },
         {0, 0, 0},
         true,
         8.5f},
        {"centre set",
         [](SceneObject&, SceneObject& post, SceneObject&) {
             // The box moves to x = 8 while the object stays at 10, which puts the near face at 8
             // - 0.5 = 7.5.
             post.get_component<BoxCollider>()->set_center({-2, 0, 0});
         },
         {0, 0, 0},
         true,
         7.5f},
        {"made a trigger",
         [](SceneObject&, SceneObject& post, SceneObject&) {
             post.get_component<BoxCollider>()->set_trigger(true);
         },
         {0, 0, 0},
         false,
         0},
        {"moved, given a part, moved again",
         [](SceneObject& base, SceneObject& post, SceneObject&) {
             // The first move is looked at before the part exists; the second must carry it.
             base.transform().set_position({0, 0, 20});
             raycast(post.scene(), {0, 0, 20}, {1, 0, 0}, 100, ~0);
             // The base's first child is mid, which has had no collider so far. It stands at x = 0
             // and so must answer at -0.5, ahead of the post further along the same line.
             SceneObject& mid = *base.children().front();
             mid.add_component<BoxCollider>().set_size({1, 1, 1});
             raycast(post.scene(), {0, 0, 20}, {1, 0, 0}, 100, ~0);
             base.transform().set_position({0, 0, 40});
         },
         {-5, 0, 40},
         true,
         -0.5f},
        {"part moved on its kinematic body",
         [](SceneObject&, SceneObject&, SceneObject& arm) {
             // Local to the cart at x = 0, so the arm's centre comes to world x = 5 and its near
             // face to 4.5.
             arm.transform().set_local_position({5, 0, 0});
         },
         {0, 0, -30},
         true,
         4.5f},
        {"part resized on its kinematic body",
         [](SceneObject&, SceneObject&, SceneObject& arm) {
             arm.get_component<BoxCollider>()->set_size({5, 1, 1});
         },
         {-10, 0, -30},
         true,
         -2.5f},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the scene, so the objects of one case cannot answer the casts of the next.
        scene().unload_all_but_kept();
        steps(1);
        SceneObject& base = object("base", {0, 0, 0});
        SceneObject& mid = object("mid", {0, 0, 0}, Body::none, &base);
        SceneObject& post = object("post", {10, 0, 0}, Body::none, &mid);
        add_box(post, {1, 4, 1});
        SceneObject& cart = object("cart", {0, 0, -30}, Body::kinematic);
        SceneObject& arm = object("arm", {0, 0, -30}, Body::none, &cart);
        add_box(arm, {1, 1, 1});
        // Lets several steps pass after the last object was added, so the change that follows
        // stands alone.
        steps(5);
        c.change(base, post, arm);
        // Asks twice, before and after a step, because the step must not alter an answer that was
        // already right.
        for (int check = 0; check < 2; ++check) {
            SCOPED_TRACE(check == 0 ? "at once" : "after a step");
            RaycastHit hit;
            ASSERT_EQ(raycast(scene(), c.from, {1, 0, 0}, 100, ~0, &hit), c.hits);
            if (c.hits) {
                EXPECT_NEAR(hit.point.x, c.hit_x, 1e-3f);
            }
            steps(1);
        }
    }
}

// A probe cast again from the very same place (a character standing still) must still see
// every change made between the two casts, however it is made.
struct RecastCase {
    const char* name;
    std::function<void(SceneObject& wall, SceneObject& cart)> change;
    bool hits;
    float hit_x;
    // The name expected at the hit; it is left empty, and not looked at, for a miss.
    const char* hit_object;
};

TEST_F(QueryTest, ACastRepeatedFromTheSamePlaceSeesWhatChangedBetween) {
    // The wall's near face is at 9.5 to begin with. Things put in the way are one unit wide, so a
    // block at x = 5 answers at 4.5 and the cart at x = 3 answers at 2.5.
    const RecastCase cases[] = {
        {"nothing changed", [](SceneObject&, SceneObject&) {}, true, 9.5f, "wall"},
        {"wall on another layer", [](SceneObject& w, SceneObject&) { w.set_layer(4); }, false, 0,
         ""},
        {"wall's collider switched off",
         [](SceneObject& w, SceneObject&) { w.get_component<BoxCollider>()->set_enabled(false); },
         false, 0, ""},
        {"wall switched off", [](SceneObject& w, SceneObject&) { w.set_active(false); }, false, 0,
         ""},
        {"wall moved along the cast",
         [](SceneObject& w, SceneObject&) {
             w.transform().set_position({7, 0, 0});
         },
         true, 6.5f, "wall"},
        {"a block put in the way",
         [](SceneObject& w, SceneObject&) {
             SceneObject& block = w.scene().create_object("block");
             block.set_layer(3);
             block.transform().set_position({5, 0, 0});
             // Left at its default size of one unit, so the block reaches half a unit towards the
             // cast.
             block.add_component<BoxCollider>();
         },
         true, 4.5f, "block"},
        {"a kinematic body placed in the way",
         [](SceneObject&, SceneObject& cart) {
             cart.transform().set_position({3, 0, 0});
         },
         true, 2.5f, "cart"},
        {"a kinematic body placed where it was",
         [](SceneObject&, SceneObject& cart) {
             // Sets the place the cart already has: a move that changes nothing must not disturb
             // the answer either.
             cart.transform().set_position({0, 0, -30});
         },
         true, 9.5f, "wall"},
    };
    for (const RecastCase& c : cases) {
        SCOPED_TRACE(c.name);
        scene().unload_all_but_kept();
        steps(1);
        SceneObject& w = wall();
        SceneObject& cart = box("cart", {0, 0, -30}, {1, 1, 1}, Body::kinematic);
        // On the wall's layer, so that the cart is seen by the mask once it is placed on the line.
        cart.set_layer(3);
        steps(3);
        constexpr int kMask = 1 << 3;
        // The first of the two casts. Without it there would be no earlier answer for the later
        // casts to repeat wrongly.
        ASSERT_TRUE(raycast(scene(), {0, 0, 0}, {1, 0, 0}, 100, kMask));
        c.change(w, cart);
        // The first check runs straight after the change, the other two after one and two more
        // steps.
        for (int check = 0; check < 3; ++check) {
            SCOPED_TRACE(check == 0 ? "at once" : "after steps");
            RaycastHit hit;
            ASSERT_EQ(raycast(scene(), {0, 0, 0}, {1, 0, 0}, 100, kMask, &hit), c.hits);
            if (c.hits) {
                EXPECT_NEAR(hit.point.x, c.hit_x, 1e-3f);
                EXPECT_EQ(hit.object->name(), c.hit_object);
            } else {
                EXPECT_FALSE(hit.collider);
            }
            steps(1);
        }
    }
}

// A falling block crosses a probe that is cast every step from the same place.
TEST_F(QueryTest, ARepeatedCastSeesABodyFallThroughIt) {
    wall();
    SceneObject& block = box("block", {5, 2, 0}, {1, 1, 1}, Body::dynamic);
    block.set_layer(3);
    int blocked = 0;
    // 40 steps are 0.8 seconds, long enough for the block to start above the line, cross it and
    // leave it below.
    for (int i = 0; i < 40; ++i) {
        steps(1);
        const float y = block.transform().position().y;
        RaycastHit hit;
        // Something is hit at every step, since the wall stands behind the block on the same
        // layer.
        ASSERT_TRUE(raycast(scene(), {0, 0, 0}, {1, 0, 0}, 100, 1 << 3, &hit));
        // The block is one unit high, so it covers the line while its centre is within 0.5 of it.
        // Between 0.49 and 0.51 either answer is accepted, as rounding may decide there.
        if (std::fabs(y) < 0.49f) {
            ++blocked;
            EXPECT_EQ(hit.object->name(), "block") << "at y " << y;
            EXPECT_NEAR(hit.point.x, 4.5f, 1e-3f);
        } else if (std::fabs(y) > 0.51f) {
            EXPECT_EQ(hit.object->name(), "wall") << "at y " << y;
        }
    }
    // Fails if no step caught the block on the line, in which case the checks on it would not have
    // run at all.
    EXPECT_GT(blocked, 0);
}

// Casts made seldom from one place while a crate at rest is pushed along the line and comes to
// rest again between them: each sees the crate where it lies now, as a cast from a place
// never cast from before sees it.
TEST_F(QueryTest, ASeldomRepeatedCastSeesWhatWasPushedAndFellAsleepBetween) {
    box("ground", {0, -0.5f, 0}, {80, 1, 80});
    SceneObject& crate = box("crate", {4, 0.5f, 0}, {1, 1, 1}, Body::dynamic);
    crate.set_layer(3);
    // Behind the crate on the line, on a layer the cast does not look at.
    SceneObject& pusher = box("pusher", {2, 0.5f, 0}, {1, 1, 1}, Body::dynamic);
    RigidBody& crate_body = *crate.get_component<RigidBody>();
    RigidBody& push_body = *pusher.get_component<RigidBody>();
    // A heavy pusher that cannot tip over keeps shoving the crate straight along the line.
    push_body.set_mass(50);
    push_body.set_freeze_rotation(true);
    const Vec3 from(0, 0.5f, 0), along(1, 0, 0);
    int looks = 0;
    // Casts from the usual place and from a slightly raised new one, checks that both agree, and
    // returns the distance of the usual cast, or -1 for a miss.
    auto look = [&] {
        RaycastHit seen, afresh;
        const bool hit = raycast(scene(), from, along, 60, 1 << 3, &seen);
        // From a place not cast from before: nothing remembered answers it.
        ++looks;
        const bool hit_afresh =
            raycast(scene(), from + Vec3(0, 1e-4f * static_cast<float>(looks), 0), along, 60,
                    1 << 3, &afresh);
        EXPECT_EQ(hit, hit_afresh);
        if (hit && hit_afresh) {
            EXPECT_NEAR(seen.distance, afresh.distance, 1e-3f);
        }
        return hit ? seen.distance : -1.0f;
    };
    steps(300);
    // Sleep is the premise of the test: if the crate were still moving, the case under test would
    // not arise.
    ASSERT_TRUE(crate_body.is_sleeping());
    // The crate's centre is at x = 4 and its near face at 3.5, with the cast starting from x = 0.
    EXPECT_NEAR(look(), 3.5f, 1e-3f);
    for (const float x : {6.0f, 11.0f}) {
        SCOPED_TRACE(x);
        // Only pushed, never placed by code: the pusher shoves the crate along the line; then
        // both come to rest.
        for (int i = 0; i < 25; ++i) {
            // Set again before each step, so that contact and friction do not slow the pusher. At
            // 4 units a second, 25 steps of 0.02 seconds carry it about 2 units.
            push_body.set_velocity({4, 0, 0});
            steps(1);
        }
        steps(300);
        ASSERT_TRUE(crate_body.is_sleeping());
        const float at = crate.transform().position().x;
        // x is a rough mark, not the expected place: the crate must have got past 4 after the
        // first push and past 9 after the second.
        EXPECT_GT(at, x - 2);
        // Measured from where the crate really lies, as the length of its slide is not fixed by
        // the test.
        EXPECT_NEAR(look(), at - 0.5f, 1e-2f);
        steps(1);
        EXPECT_NEAR(look(), at - 0.5f, 1e-2f);
    }
}

TEST_F(QueryTest, BodyPartsKeepTheirOwnLayers) {
    SceneObject& car = box("car", {0, 0, 0}, {2, 1, 4}, Body::kinematic);
    SceneObject& mast = object("mast", {0, 2, 0}, Body::none, &car);
    mast.set_layer(5);
    // The mast reaches from y = 0.5, the top of the car, up to 3.5, so the two colliders answer at
    // clearly different heights.
    add_box(mast, {0.2f, 3, 0.2f});
    RaycastHit hit;
    ASSERT_TRUE(raycast(scene(), {0, 10, 0}, {0, -1, 0}, 20, 1 << 5, &hit));
    EXPECT_EQ(hit.object->name(), "mast");
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
    // With layer 0 alone in the mask, the cast goes through the mast and down to the car's top at
    // 0.5, though both belong to one body.
    ASSERT_TRUE(raycast(scene(), {0, 10, 0}, {0, -1, 0}, 20, 1, &hit));
    EXPECT_EQ(hit.object->name(), "car");
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
}

// Casts made together find, bit for bit, what each cast alone finds: over a small town of every
// shape, a trigger, a switched-off collider, a body whose colliders are on two layers, two
// blocks met at the very same distance, and casts that start inside something.
TEST_F(QueryTest, CastsMadeTogetherFindWhatEachCastFindsAlone) {
    box("ground", {0, -1, 0}, {60, 2, 60});
    box("tower", {4, 5, 4}, {3, 10, 3});
    box("zone", {-4, 3, 4}, {4, 6, 4}, Body::none, true);
    box("off", {-4, 2, -4}, {3, 4, 3}).get_component<BoxCollider>()->set_enabled(false);
    object("ball", {8, 3, -6}).add_component<SphereCollider>().set_radius(2);
    auto& pole = object("pole", {-9, 0, 9}).add_component<CapsuleCollider>();
    pole.set_radius(1);
    pole.set_height(8);
    SceneObject& roof = object("roof", {0, 12, -10});
    roof.transform().set_euler_angles({20, 30, 0});
    auto& m = roof.add_component<MeshCollider>();
    m.set_vertices({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}});
    m.set_triangles({0, 1, 2, 0, 2, 3});
    SceneObject& car = box("car", {-6, 1, -10}, {2, 1, 4}, Body::kinematic);
    SceneObject& mast = object("mast", {0, 2, 0});
    // Passing false keeps the local place instead of the world one, so {0, 2, 0} becomes an offset
    // from the car and the mast ends up at {-6, 3, -10}.
    mast.set_parent(&car, false);
    mast.set_layer(4);
    mast.add_component<SphereCollider>().set_radius(1);
    // Two blocks overlapping with their tops level: a cast between them meets both at once.
    box("twin a", {10.5f, 1, -11.5f}, {2, 2, 2});
    box("twin b", {10.5f, 1, -10.5f}, {2, 2, 2});
    steps(1);

    struct Batch {
        const char* what;
        Vec3 direction;
        float reach;
        int mask;
    };
    const Batch batches[] = {
        {"straight down, every layer", {0, -1, 0}, 450, ~0},
        {"straight down, the ground's layer only", {0, -1, 0}, 450, 1},
        {"down and sideways, not unit long", {0.5f, -2, 0.25f}, 60, ~0},
        {"level, short of the far side", {1, 0, 0}, 15, ~0},
        {"the layer of the mast alone", {0, -1, 0}, 450, 1 << 4},
        {"up and sideways", {0.2f, 1, 0}, 40, ~0},
    };
    std::vector<Vec3> from;
    // 17 places on each axis make 289 origins, and the two added below bring the batch to 291.
    for (float x = -14; x <= 14; x += 1.75f)
        for (float z = -14; z <= 14; z += 1.75f)
            // High above everything, or low among it.
            from.emplace_back(x, static_cast<int>(x + z) % 3 == 0 ? 3.0f : 30.0f, z);
    from.emplace_back(4, 5, 4);      // inside the tower: not hit by its own inside
    from.emplace_back(-6, 30, -10);  // over the mast
    for (const Batch& b : batches) {
        SCOPED_TRACE(b.what);
        std::vector<RaycastHit> together;
        const std::size_t count = raycasts(scene(), from, b.direction, b.reach, b.mask, together);
        // One entry per origin, hit or miss. The loop below indexes by origin, so a wrong size has
        // to stop the test here.
        ASSERT_EQ(together.size(), from.size());
        std::vector<RaycastPoint> points(3);  // longer or shorter than the batch: resized
        EXPECT_EQ(raycasts(scene(), from, b.direction, b.reach, b.mask, points), count);
        ASSERT_EQ(points.size(), from.size());
        std::size_t alone_count = 0;
        for (std::size_t i = 0; i < from.size(); ++i) {
            // The single cast is the reference for both batched forms at this origin.
            RaycastHit alone;
            const bool hit = raycast(scene(), from[i], b.direction, b.reach, b.mask, &alone);
            alone_count += hit ? 1 : 0;
            ASSERT_EQ(static_cast<bool>(together[i].collider), hit) << "cast " << i;
            ASSERT_EQ(points[i].hit, hit) << "cast " << i;
            if (!hit) {
                EXPECT_TRUE(points[i].point == Vec3(0) && points[i].distance == 0) << i;
                continue;
            }
            // Compared with ==, not within a tolerance: the batch has to give exactly the numbers
            // of the single cast.
            EXPECT_TRUE(points[i].point == alone.point) << "cast " << i;
            EXPECT_TRUE(points[i].normal == alone.normal) << "cast " << i;
            EXPECT_EQ(points[i].distance, alone.distance) << "cast " << i;
            EXPECT_TRUE(together[i].collider == alone.collider) << "cast " << i;
            EXPECT_TRUE(together[i].point == alone.point) << "cast " << i;
            EXPECT_TRUE(together[i].normal == alone.normal) << "cast " << i;
            EXPECT_EQ(together[i].distance, alone.distance) << "cast " << i;
        }
        EXPECT_EQ(count, alone_count);
        EXPECT_GT(count, 0u);
        // The highest of them all, found without casting everything against everything.
        float highest = -1e9f;
        for (const RaycastPoint& p : points)
            if (p.hit) highest = std::max(highest, p.point.y);
        // Starts at a value that is not the answer, so highest_hit must replace it even with
        // something lower. On the mast's layer nothing is higher than 3 + 1 = 4, where a kept 7
        // would show.
        float top = 7;
        ASSERT_TRUE(highest_hit(scene(), from, b.direction, b.reach, b.mask, top));
        EXPECT_EQ(top, highest);
    }
    // What raycast refuses, they all refuse.
    std::vector<RaycastHit> none;
    // Three refusals in turn: a direction of no length, a mask of no layers and a negative reach.
    // The output still gets one entry for each origin, as the size check below shows.
    EXPECT_EQ(raycasts(scene(), from, {0, 0, 0}, 10, ~0, none), 0u);
    EXPECT_EQ(raycasts(scene(), from, {0, -1, 0}, 10, 0, none), 0u);
    EXPECT_EQ(raycasts(scene(), from, {0, -1, 0}, -1, ~0, none), 0u);
    EXPECT_EQ(none.size(), from.size());
    EXPECT_EQ(raycasts(scene(), {}, {0, -1, 0}, 10, ~0, none), 0u);
    // With no origins the list is emptied, although the refused casts before had left it with 291
    // entries.
    EXPECT_TRUE(none.empty());
    std::vector<RaycastPoint> no_points;
    EXPECT_EQ(raycasts(scene(), from, {0, -1, 0}, 10, 0, no_points), 0u);
    EXPECT_EQ(no_points.size(), from.size());
    // An origin that is not a number: each cast on its own, that one missing.
    std::vector<Vec3> odd = {{4, 30, 4}, {std::nanf(""), 30, 0}};
    // One bad origin must not spoil the batch: the cast over the tower still finds its top at y =
    // 10, and the count is 1 out of 2.
    EXPECT_EQ(raycasts(scene(), odd, {0, -1, 0}, 450, ~0, no_points), 1u);
    ASSERT_EQ(no_points.size(), 2u);
    EXPECT_TRUE(no_points[0].hit && !no_points[1].hit);
    EXPECT_EQ(no_points[0].point.y, 10);
    float top = 7;
    EXPECT_TRUE(highest_hit(scene(), odd, {0, -1, 0}, 450, ~0, top));
    EXPECT_EQ(top, 10);
    // Nothing hit, or every cast refused: `top` stays.
    EXPECT_FALSE(highest_hit(scene(), {{4, 30, 4}}, {0, 1, 0}, 450, ~0, top));
    EXPECT_FALSE(highest_hit(scene(), from, {0, -1, 0}, 450, 0, top));
    EXPECT_FALSE(highest_hit(scene(), {}, {0, -1, 0}, 450, ~0, top));
    // After a failed call `top` still holds the earlier answer, so callers have to go by the
    // returned flag and not by the number.
    EXPECT_EQ(top, 10);
}

// The highest hit of casts made together: a steep ramp reaches higher than the blocks beside
// it but is met lower down, and not at one height by every cast; a level block, turned about
// the upright axis, is met at one height by all.
TEST_F(QueryTest, TheHighestHitOfCastsMadeTogether) {
    // The ramp's upper face at x is about 0.577 * x + 0.29 high: 2.6 at x = 4, 4.9 at x = 8 and
    // 7.2 at x = 12.
    box("ramp", {0, 0, 0}, {40, 0.5f, 4}).transform().set_euler_angles({0, 0, 30});
    // Level top at y = 6: above the ramp at x = 4, below it at x = 12. That is why the first case
    // expects 6 and the second 7.2.
    box("block", {30, 3, 0}, {2, 6, 2});
    box("turned", {-30, 2, 0}, {6, 4, 6}).transform().set_euler_angles({0, 35, 0});
    steps(1);
    struct Case {
        const char* what;
        std::vector<Vec3> from;
        float highest;  // about
    };
    // The last case starts its casts at different heights, so the shortest cast is not the highest
    // hit: from y = 9 the turned block is met after 5 units at y = 4, while the ramp is met after
    // about 12.8 units at 7.2. The cast at x = 60 in the first case hits nothing and must not
    // count.
    const Case cases[] = {
        {"the block above the ramp's low end", {{4, 50, 0}, {30, 50, 0}, {60, 50, 0}}, 6},
        {"the ramp's higher cast, met after its lower one",
         {{8, 50, 0}, {12, 50, 0}, {30, 50, 0}},
         7.2f},
        {"the turned block from every cast", {{-31, 50, 0}, {-29, 50, 1}, {-30, 50, -1}}, 4},
        {"from more than one height", {{30, 50, 0}, {12, 20, 0}, {-30, 9, 0}}, 7.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RaycastPoint> points;
        ASSERT_GT(raycasts(scene(), c.from, {0, -1, 0}, 100, ~0, points), 0u);
        // Lower than any point in the scene, so the first hit replaces it.
        float highest = -1e9f;
        for (const RaycastPoint& p : points)
            if (p.hit) highest = std::max(highest, p.point.y);
        float top = 0;
        ASSERT_TRUE(highest_hit(scene(), c.from, {0, -1, 0}, 100, ~0, top));
        // Exact, since both come from the same casts; the table's value is rounded and is checked
        // loosely below.
        EXPECT_EQ(top, highest);
        EXPECT_NEAR(top, c.highest, 0.1f);
    }
}

TEST_F(QueryTest, NoWorldNoHit) {
    RaycastHit hit;
    // A leftover value that even a cast into an empty scene has to reset to 0.
    hit.distance = 3;
    EXPECT_FALSE(raycast(scene(), {0, 0, 0}, {1, 0, 0}, 10, ~0, &hit));
    EXPECT_EQ(hit.distance, 0);
    // The hit record is optional, so a caller who needs just a yes or no can leave it out.
    EXPECT_FALSE(linecast(scene(), {0, 0, 0}, {1, 0, 0}, ~0));
}

}  // namespace
}  // namespace te
