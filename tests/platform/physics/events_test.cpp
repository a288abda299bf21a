/*
 * Drops, overlaps, toggles and destroys small scenes and checks which trigger and collision events
 * reach the listeners, in what order and how often. A test builds objects with the fixture's
 * helpers, lets fixed steps run, then compares the shared journal heard_ or counts its entries.
 * The journal keeps growing through a test unless it is cleared, so expected counts are running
 * totals. Several tests hang a reaction on a listener to destroy, retag or freeze objects while
 * events are still being delivered.
 */
#include "physics_fixture.h"

namespace te {
namespace {

using test::Body;
using test::Heard;

class EventTest : public test::PhysicsTest {
  protected:
    // A ball above a zone it will fall through.
    void drop_scene() {
        // The zone fills y from -0.5 to 0.5. The ball has radius 0.25 and starts at y = 3, so the
        // two first overlap when its centre has fallen to 0.75.
        SceneObject& zone = box("zone", {0, 0, 0}, {4, 1, 4}, Body::none, true);
        zone.set_tag("Water");
        listen(zone);
        SceneObject& ball = object("ball", {0, 3, 0}, Body::dynamic);
        ball.set_tag("Player");
        ball.add_component<SphereCollider>().set_radius(0.25f);
        listen(ball);
    }
    void lift_ball() {
        SceneObject& ball = find("ball");
        ball.transform().set_position({0, 3, 0});
        // Without this the ball would start its second fall with the speed it gathered in the
        // first.
        body_of(ball).set_velocity({0, 0, 0});
    }
};

TEST_F(EventTest, BodyDroppingThroughATriggerEntersOncePerPass) {
    drop_scene();
    run_for(1.5, kStep);
    ASSERT_LT(find("ball").transform().position().y, -1.0f);  // no contact response
    // Compared entry by entry, so order counts too: the zone's listener runs before the ball's. A
    // repeat during the steps spent inside the zone would make the lists differ in length.
    const std::vector<Heard> once = {
        {"trigger", "zone", "zone", "ball", "Player"},
        {"trigger", "ball", "ball", "zone", "Water"},
    };
    EXPECT_EQ(heard_, once);

    // Second pass; the tag is read when the handler runs.
    find("ball").set_tag("Car2");
    lift_ball();
    run_for(1.5, kStep);
    EXPECT_EQ(count("trigger", "zone"), 2u);
    EXPECT_EQ(count("trigger", "ball"), 2u);
    EXPECT_EQ(heard_.back().other_tag, "Water");
    // The zone is told before the ball, so the last entry is the ball's and this one is the
    // zone's, which carries the new tag.
    EXPECT_EQ(heard_[heard_.size() - 2].other_tag, "Car2");
    EXPECT_EQ(count("collision", "zone"), 0u);
}

TEST_F(EventTest, BodyWithManyCollidersIsOneActor) {
    // Events go to the colliders' objects and to the body's object above them.
    SceneObject& zone = box("zone", {0, 0, 0}, {6, 1, 6}, Body::none, true);
    listen(zone);
    // The plane holds the one RigidBody here. Its own sphere and the two wing boxes belong to that
    // body, so three colliders enter the zone but a single entry is expected.
    SceneObject& plane = object("plane", {0, 3, 0}, Body::dynamic);
    listen(plane);
    SceneObject& wing_l = object("wing_l", {-1, 3, 0}, Body::none, &plane);
    SceneObject& wing_r = object("wing_r", {1, 3, 0}, Body::none, &plane);
    add_box(wing_l, {1, 0.2f, 1});
    add_box(wing_r, {1, 0.2f, 1});
    plane.add_component<SphereCollider>().set_radius(0.3f);
    listen(wing_l);
    run_for(1.5, kStep);
    EXPECT_EQ(count("trigger", "zone"), 1u);
    EXPECT_EQ(count("trigger", "plane"), 1u);
    // The collider that stands for the body is one of its own.
    for (const Heard& h : heard_) {
        if (h.listener == "zone") {
            EXPECT_TRUE(h.other == "plane" || h.other == "wing_l" || h.other == "wing_r")
                << h.other;
        }
    }
    // Whether the wing hears the event depends on which collider stands for the body, so none or
    // one is right.
    EXPECT_LE(count("trigger", "wing_l"), 1u);
}

struct PairCase {
    const char* name;
    Body a_body;
    bool a_trigger;
    Body b_body;
    bool b_trigger;
    // Expected at both objects alike: the loop checks the same number at a and at b.
    size_t triggers;
    size_t collisions;
};

TEST_F(EventTest, WhichOverlapsAreEvents) {
    const PairCase cases[] = {
        {"static solid and static trigger", Body::none, false, Body::none, true, 0, 0},
        {"two static solids", Body::none, false, Body::none, false, 0, 0},
        {"two static triggers", Body::none, true, Body::none, true, 0, 0},
        {"kinematic body in a static trigger", Body::kinematic, false, Body::none, true, 1, 0},
        {"kinematic trigger over static scenery", Body::kinematic, true, Body::none, false, 1, 0},
        {"kinematic and static solids", Body::kinematic, false, Body::none, false, 0, 0},
        {"two kinematic solids", Body::kinematic, false, Body::kinematic, false, 0, 0},
        {"dynamic body in a static trigger", Body::dynamic, false, Body::none, true, 1, 0},
        {"dynamic against static solid", Body::dynamic, false, Body::none, false, 0, 1},
        {"dynamic against kinematic solid", Body::dynamic, false, Body::kinematic, false, 0, 1},
        {"two dynamic solids", Body::dynamic, false, Body::dynamic, false, 0, 1},
    };
    // With no gravity the bodies do not fall out of the overlap, so the counts come from the
    // placement alone.
    world().set_gravity({0, 0, 0});
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        heard_.clear();
        SceneObject& a = box("a", {0, 0, 0}, {1, 1, 1}, c.a_body, c.a_trigger);
        // a spans x from -0.5 to 0.5 and b from 0.2 to 1.2, so they overlap by 0.3 from the start.
        SceneObject& b = box("b", {0.7f, 0, 0}, {1, 1, 1}, c.b_body, c.b_trigger);
        listen(a);
        listen(b);
        steps(10);
        EXPECT_EQ(count("trigger", "a"), c.triggers);
        EXPECT_EQ(count("trigger", "b"), c.triggers);
        EXPECT_EQ(count("collision", "a"), c.collisions);
        EXPECT_EQ(count("collision", "b"), c.collisions);
        scene().destroy(a);
        scene().destroy(b);
        // Runs a step with the pair gone before the next case reuses the names a and b.
        steps(1);
    }
}

TEST_F(EventTest, CollisionBegunOncePerContactStart) {
    SceneObject& ground = box("ground", {0, 0, 0}, {20, 1, 20});
    ground.set_tag("Buildings");
    listen(ground);
    SceneObject& crate = object("crate", {0, 2, 0}, Body::dynamic);
    add_box(crate, {1, 1, 1});
    SceneObject& side = object("side", {0.8f, 2, 0}, Body::none, &crate);
    // The crate's box ends at x = 0.5 and this one goes from 0.5 to 1.1, so two colliders of one
    // body land together and must still give one event.
    add_box(side, {0.6f, 1, 1});
    listen(crate);
    run_for(3, kStep);  // lands and rests
    // The ground's top is at 0.5 and half the crate's height is 0.5, so it rests with its centre
    // at 1.0.
    EXPECT_NEAR(crate.transform().position().y, 1.0f, 0.05f);
    EXPECT_EQ(count("collision", "ground"), 1u);
    EXPECT_EQ(count("collision", "crate"), 1u);
    EXPECT_EQ(heard_.back().other_tag, "Buildings");

    // Lifting the resting crate ends the contact, so the second landing is a new start and the
    // totals become 2.
    crate.transform().set_position({0, 3, 0});
    run_for(3, kStep);
    EXPECT_EQ(count("collision", "ground"), 2u);
    EXPECT_EQ(count("collision", "crate"), 2u);
    EXPECT_EQ(count("trigger", "crate"), 0u);
}

TEST_F(EventTest, FastBodiesDoNotPassThroughThinWalls) {
    world().set_gravity({0, 0, 0});
    SceneObject& wall = box("wall", {0, 0, 10}, {10, 10, 0.2f});
    wall.set_tag("Buildings");
    listen(wall);
    // Stepping 5 units at a time, its places would be z = 7.3 and 12.3: either side.
    SceneObject& plane = box("plane", {0, 0, 2.3f}, {1, 1, 2}, Body::dynamic);
    // 250 units a second over a step of 0.02 seconds is 5 units. With a half length of 1 the plane
    // would end at 8.3 or begin at 11.3, both clear of the wall between 9.9 and 10.1.
    body_of(plane).set_velocity({0, 0, 250});
    steps(20);
    EXPECT_LT(plane.transform().position().z, 10.0f);
    EXPECT_EQ(count("collision", "wall"), 1u);
}

TEST_F(EventTest, DeactivatedObjectsLeaveTheEvents) {
    world().set_gravity({0, 0, 0});
    SceneObject& zone = box("zone", {0, 0, 0}, {4, 4, 4}, Body::none, true);
    listen(zone);
    // The car stays in the middle of the zone. Each return of the pair adds one entry, so the
    // zone's total climbs from 1 to 5.
    SceneObject& car = box("car", {0, 0, 0}, {1, 1, 1}, Body::kinematic);
    listen(car);
    steps(5);
    EXPECT_EQ(count("trigger", "zone"), 1u);

    // Out and back in: a new entry, though it never moved.
    car.set_active(false);
    steps(5);
    car.set_active(true);
    steps(5);
    EXPECT_EQ(count("trigger", "zone"), 2u);
    EXPECT_EQ(count("trigger", "car"), 2u);

    // An inactive zone is not entered; once active again it is.
    zone.set_active(false);
    steps(5);
    EXPECT_EQ(count("trigger", "zone"), 2u);
    zone.set_active(true);
    steps(5);
    EXPECT_EQ(count("trigger", "zone"), 3u);

    // The same for a disabled collider or a disabled body.
    car.get_component<BoxCollider>()->set_enabled(false);
    // The steps between off and on matter: the world has to run without the overlap for the return
    // to be a new entry.
    steps(3);
    car.get_component<BoxCollider>()->set_enabled(true);
    steps(3);
    EXPECT_EQ(count("trigger", "zone"), 4u);
    body_of(car).set_enabled(false);  // static now: static-static is no event
    steps(3);
    body_of(car).set_enabled(true);
    steps(3);
    EXPECT_EQ(count("trigger", "zone"), 5u);

    // A disabled listener hears nothing, the others still do.
    zone.get_component<test::Listener>()->set_enabled(false);
    car.set_active(false);
    steps(2);
    car.set_active(true);
    steps(2);
    EXPECT_EQ(count("trigger", "zone"), 5u);
    // The car has heard the same five entries as the zone, and its own listener is still on for
    // the sixth.
    EXPECT_EQ(count("trigger", "car"), 6u);
}

TEST_F(EventTest, DestroyingInsideOwnHandlerIsSafe) {
    drop_scene();
    SceneObject& zone = find("zone");
    // The first listener destroys its own object; the zone's later listener and the ball
    // (whose event names the zone's collider) hear nothing more.
    zone.get_component<test::Listener>()->react =
        [this](test::Listener& self, const ContactEvent&) { scene().destroy(self.object()); };
    // Added after the reacting listener, so its turn comes once the zone has already been
    // destroyed.
    listen(zone);
    run_for(1.5, kStep);
    // The note is written before the reaction runs, so the entry of the destroying call itself
    // remains.
    const std::vector<Heard> only = {{"trigger", "zone", "zone", "ball", "Player"}};
    EXPECT_EQ(heard_, only);
    EXPECT_EQ(world().world_object_count(), 1u);  // the ball
    EXPECT_EQ(scene().find("zone", true), nullptr);
}

TEST_F(EventTest, DestroyingTheOtherInsideAHandlerIsSafe) {
    drop_scene();
    // The zone hears first, so the ball is gone before its own turn comes.
    find("zone").get_component<test::Listener>()->react = [this](test::Listener&,
                                                                 const ContactEvent& e) {
        if (e.other_object) scene().destroy(*e.other_object);
    };
    run_for(1.5, kStep);
    EXPECT_EQ(count("trigger", "zone"), 1u);
    EXPECT_EQ(count("trigger", "ball"), 0u);
    EXPECT_EQ(world().world_object_count(), 1u);  // the zone
}

TEST_F(EventTest, ChangesInsideHandlersReachTheWorldAfterTheRound) {
    drop_scene();
    // A parking zone: freezes what enters, and retags it for the listeners after it.
    find("zone").get_component<test::Listener>()->react = [](test::Listener&,
                                                             const ContactEvent& e) {
        SceneObject& o = *e.other_object;
        o.get_component<RigidBody>()->set_kinematic(true);
        o.set_tag("Parked");
        // Off and on again inside one handler must not count as leaving and entering: the journal
        // still holds a single pair.
        o.get_component<SphereCollider>()->set_enabled(false);
        o.get_component<SphereCollider>()->set_enabled(true);
    };
    run_for(1.5, kStep);
    // The first entry still says Player, because the tag is copied before the reaction sets
    // Parked.
    const std::vector<Heard> once = {
        {"trigger", "zone", "zone", "ball", "Player"},
        {"trigger", "ball", "ball", "zone", "Water"},
    };
    EXPECT_EQ(heard_, once);
    // Frozen where it entered, inside the zone, and still in the world.
    const float y = find("ball").transform().position().y;
    // Half the zone's height plus the ball's radius is 0.75; further from the centre than that,
    // the two would no longer touch.
    EXPECT_GT(y, -0.5f - 0.25f);
    EXPECT_LT(y, 0.5f + 0.25f);
    // Casts pass through triggers, so the ball is the one thing here that can answer.
    EXPECT_TRUE(raycast(scene(), {0, 5, 0}, {0, -1, 0}, 10, ~0));
}

TEST_F(EventTest, RetagIsSeenByLaterHandlersOfTheSameEvent) {
    drop_scene();
    find("zone").get_component<test::Listener>()->react =
        [](test::Listener&, const ContactEvent& e) { e.other_object->set_tag("Tycoon"); };
    listen(find("zone"));
    run_for(1.5, kStep);
    // Stops the test before heard_[1] is read if an entry is missing.
    ASSERT_EQ(count("trigger", "zone"), 2u);
    EXPECT_EQ(heard_[0].other_tag, "Player");
    EXPECT_EQ(heard_[1].other_tag, "Tycoon");
}

}  // namespace
}  // namespace te
