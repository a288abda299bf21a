/*
 * Drives a real scene through changes such as moving, tagging, switching, copying, destroying and
 * loading, and checks what the engine reports afterwards. Several tests share one pattern: a table
 * of steps applied in order to the same scene, with the fast or remembered answer compared after
 * each step to one worked out the slow way from the scene's objects. The steps build on each
 * other, so moving or removing one changes what the later ones test. Probe is the usual witness:
 * its hooks count frames and write to a journal the test owns. Destroyed objects drop out of
 * lookups at once, while their memory stays until the frame ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/effects.h"
#include "support/engine_test.h"

namespace te {
namespace {

// A component that remembers which hooks ran, and holds references for the tests.
class Probe : public Component {
  public:
    // Null means the probe keeps no journal; its hooks still run.
    std::vector<std::string>* journal = nullptr;
    Ref<SceneObject> other;
    // Scene text fills this with an id and a type, as in "part:Probe", where a reference to an
    // object takes the id alone.
    Ref<Probe> buddy;
    int value = 0;
    std::string label;
    int frames = 0;
    int* frames_seen = nullptr;  // outlives the probe, for probes a test destroys

    // The label is read when the hook runs, so tests that compare the journal set it while the
    // object is still inactive.
    void note(const std::string& what) {
        if (journal) journal->push_back(label + ":" + what);
    }
    void on_create() override { note("create"); }
    void on_enable() override { note("enable"); }
    void on_start() override { note("start"); }
    void on_frame() override {
        ++frames;
        if (frames_seen) ++*frames_seen;
    }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }
    void Bump() { ++value; }
    void Add(int n) { value += n; }
    // Takes the float a slider sends and cuts it toward zero, so 4.0 adds 4.
    void AddF(float n) { value += static_cast<int>(n); }
    void Name(std::string s) { label = std::move(s); }
    // n is copied into the coroutine and outlives the call. The value is written half a second
    // later through the component, so the routine has to be started on it and end with it.
    Routine BumpLater(int n) {
        co_await wait(0.5);
        value += n;
    }
};

// A type below Probe: a list of Probes holds these too.
class SubProbe : public Probe {};

void register_probe(Registry& r) {
    // These names are what scene text, buttons and host calls use. BumpLater is listed like the
    // plain operations although it returns a routine; calling it through the registry starts that
    // routine.
    r.component<Probe>("Probe")
        .field("other", &Probe::other)
        .field("buddy", &Probe::buddy)
        .field("value", &Probe::value)
        .field("label", &Probe::label)
        .op("Bump", &Probe::Bump)
        .op("Add", &Probe::Add)
        .op("AddF", &Probe::AddF)
        .op("Name", &Probe::Name)
        .op("BumpLater", &Probe::BumpLater);
    r.component<SubProbe>("SubProbe").field("label", &SubProbe::label);
}

class SceneTest : public test::EngineTest {
  protected:
    SceneTest() : EngineTest(with_types({register_core_types, register_probe})) {}
};

TEST_F(SceneTest, TransformsCompose) {
    SceneObject& parent = scene().create_object("parent");
    parent.transform().set_position({10, 0, 0});
    parent.transform().set_euler_angles({0, 90, 0});
    SceneObject& child = scene().create_object("child", &parent);
    // The parent stands at x = 10 and is turned 90 degrees about y, which carries its forward axis
    // z to the world's x. Two ahead is therefore x = 12, z = 0.
    child.transform().set_local_position({0, 0, 2});  // 2 ahead of the parent
    const Vec3 p = child.transform().position();
    EXPECT_NEAR(p.x, 12, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    EXPECT_NEAR(child.transform().euler_angles().y, 90, 1e-3);
    // Re-parenting keeps the world placement.
    child.set_parent(nullptr);
    EXPECT_NEAR(child.transform().position().x, 12, 1e-4);
    // With no parent left, the local angles are the world angles, so the 90 degrees that came from
    // the parent must now be the child's own.
    EXPECT_NEAR(child.transform().local_euler_angles().y, 90, 1e-3);
    // Point transforms are inverse of each other.
    const Vec3 w = parent.transform().transform_point({1, 2, 3});
    const Vec3 back = parent.transform().inverse_transform_point(w);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 2, 1e-4);
    EXPECT_NEAR(back.z, 3, 1e-4);
    // Setting world angles under a turned parent leaves the right world angles.
    SceneObject& c2 = scene().create_object("c2", &parent);
    c2.transform().set_euler_angles({0, 10, 0});
    // A world angle of 10 under a parent at 90 needs a local one of -80, which is read back as
    // 280.
    EXPECT_NEAR(c2.transform().local_euler_angles().y, 280, 1e-3);
}

// World placements are kept between reads; after any change above an object they must be
// exactly (bit for bit) what working them out afresh from the local placements gives.
TEST_F(SceneTest, KeptWorldPlacementsFollowEveryChangeAbove) {
    SceneObject& root = scene().create_object("root");
    SceneObject& mid = scene().create_object("mid", &root);
    SceneObject& leaf = scene().create_object("leaf", &mid);
    SceneObject& other = scene().create_object("other");
    // Every level gets an offset and most get a turn, so a change left out at one level shows in
    // the leaf's numbers.
    root.transform().set_position({5, 1, -3});
    mid.transform().set_local_position({0, 2, 4});
    mid.transform().set_local_euler_angles({10, 30, 0});
    leaf.transform().set_local_position({1, 0, 1});
    other.transform().set_position({-20, 0, 7});
    other.transform().set_euler_angles({0, 45, 0});

    // Walks up to the topmost object, then multiplies downward: root, then mid, then leaf. Float
    // products depend on how they are grouped, so an exact match needs this same order. The first
    // local matrix is taken as it is, not multiplied by the identity.
    const auto fresh_matrix = [](const SceneObject& o) {
        std::vector<const SceneObject*> chain;
        for (const SceneObject* p = &o; p; p = p->parent())
            chain.insert(chain.begin(), p);
        Mat4 m(1.0f);
        bool first = true;
        for (const SceneObject* p : chain) {
            const Transform& t = p->transform();
            const Mat4 local = glm::translate(Mat4(1.0f), t.local_position()) *
                               glm::mat4_cast(t.local_rotation()) *
                               glm::scale(Mat4(1.0f), t.local_scale());
            m = first ? local : m * local;
            first = false;
        }
        return m;
    };
    // Normalizes after each product below the top, because one normalization at the end could
    // differ in the last bits. The top object's own rotation is used as it stands.
    const auto fresh_rotation = [](const SceneObject& o) {
        std::vector<const SceneObject*> chain;
        for (const SceneObject* p = &o; p; p = p->parent())
            chain.insert(chain.begin(), p);
        Quat q = chain.front()->transform().local_rotation();
        for (size_t i = 1; i < chain.size(); ++i)
            q = glm::normalize(q * chain[i]->transform().local_rotation());
        return q;
    };

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // Applied in this order to one tree. While the middle hangs under the other object, the root
    // is no longer above the leaf; the later turn of the root checks that the link is followed
    // again once the middle is back.
    const std::vector<Change> changes = {
        {"the root moves",
         [&] {
             root.transform().set_position({6, 1, -3});
         }},
        {"the root turns",
         [&] {
             root.transform().rotate({0, 15, 0});
         }},
        {"the root grows",
         [&] {
             root.transform().set_local_scale({2, 2, 2});
         }},
        {"the middle moves",
         [&] {
             mid.transform().translate({0, 0, 1});
         }},
        {"the middle is put under another, keeping its world placement",
         [&] { mid.set_parent(&other); }},
        {"the middle is put back, taking its local placement under the new parent",
         [&] { mid.set_parent(&root, false); }},
        {"the leaf's new parent turns after the move",
         [&] {
             root.transform().rotate({5, 0, 0});
         }},
        // Its memory stays until the frame ends; it no longer hangs under the root.
        {"the middle is destroyed", [&] { scene().destroy(mid); }},
    };
    for (const Change& c : changes) {
        // Read first, so what is kept is the placement from before the change.
        (void)leaf.transform().position();
        (void)leaf.transform().rotation();
        // A stale inverse can show only if one was read before the change, so it is asked for here
        // as well.
        for (const SceneObject* o : {&root, &mid, &leaf})
            (void)o->transform().world_to_local();
        c.apply();
        SCOPED_TRACE(c.what);
        for (const SceneObject* o : {&root, &mid, &leaf}) {
            EXPECT_TRUE(o->transform().local_to_world() == fresh_matrix(*o)) << o->name();
            EXPECT_TRUE(o->transform().world_to_local() == glm::inverse(fresh_matrix(*o)))
                << o->name();
            EXPECT_TRUE(o->transform().rotation() == fresh_rotation(*o)) << o->name();
            // A child's expected position is its parent's matrix applied to its local position; an
            // object without a parent has its local position unchanged. Both are compared exactly.
            EXPECT_TRUE(o->transform().position() ==
                        (o->parent() ? Vec3(fresh_matrix(*o->parent()) *
                                            Vec4(o->transform().local_position(), 1.0f))
                                     : o->transform().local_position()))
                << o->name();
        }
    }
    // Destroying the middle cut it from the root, so the last round compared it as the top of its
    // own chain.
    EXPECT_EQ(mid.parent(), nullptr);
}

TEST_F(SceneTest, TagLookupFindsFirstActiveInLoadOrder) {
    load(R"({"objects": [
        {"id": "a", "name": "A", "tag": "Car1", "active": false},
        {"id": "p", "name": "P", "active": false},
        {"id": "b", "name": "B", "tag": "Car1", "parent": "p"},
        {"id": "c", "name": "C", "tag": "Car1"},
        {"id": "d", "name": "D", "tag": "Car1"}
    ]})");
    EXPECT_EQ(scene().find_with_tag("Car1")->name(),
              "C");  // A inactive, B under an inactive parent
    // B's own switch was on all along; only its parent held it back. It comes before C in the load
    // order and so takes over as the first.
    find("P").set_active(true);
    EXPECT_EQ(scene().find_with_tag("Car1")->name(), "B");
    find("B").set_tag("Tycoon");
    EXPECT_EQ(scene().find_with_tag("Car1")->name(), "C");
    EXPECT_EQ(scene().find_with_tag("Tycoon")->name(), "B");
    EXPECT_EQ(scene().find_with_tag("car1"), nullptr);  // tags are case-sensitive
    // C and D: A is still inactive and B now has another tag.
    EXPECT_EQ(scene().find_all_with_tag("Car1").size(), 2u);
    // Inactive objects are left out of a lookup by name unless the second argument asks for them.
    EXPECT_EQ(scene().find("A"), nullptr);
    EXPECT_NE(scene().find("A", true), nullptr);
}

// What the tag lookups must give, found the slow way: every object in load order.
std::vector<std::string> scanned_tag(const Scene& scene, const std::string& tag) {
    std::vector<std::string> out;
    // Destroyed objects stay in this list until the frame ends, hence the test for them.
    for (const auto& o : scene.objects())
        if (!o->is_destroyed() && o->active_in_hierarchy() && o->tag() == tag)
            out.push_back(o->name());
    return out;
}

TEST_F(SceneTest, TagLookupsFollowEveryChangeOfTheScene) {
    // "Car1" goes from A, C to C alone, back to A, C, then gains E and the copied C. Switching B
    // off takes away the original C, which is its child, and destroying A leaves E and the copy.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"load",
         [&] {
             load(R"({"objects": [
                 {"id": "a", "name": "A", "tag": "Car1"},
                 {"id": "b", "name": "B", "tag": "Tycoon"},
                 {"id": "c", "name": "C", "tag": "Car1", "parent": "b"},
                 {"id": "d", "name": "D"}
             ]})");
         }},
        {"an older object takes a tag later ones have", [&] { find("D").set_tag("Tycoon"); }},
        {"the first one's tag taken away", [&] { find("A").set_tag("Person"); }},
        {"the same tag set again", [&] { find("B").set_tag("Tycoon"); }},
        {"back before the later ones", [&] { find("A").set_tag("Car1"); }},
        {"object made at run time, then tagged",
         [&] { scene().create_object("E").set_tag("Car1"); }},
        {"copy of a tagged tree", [&] { scene().instantiate(find("B")); }},
        {"parent deactivated", [&] { find("B").set_active(false); }},
        {"destroyed", [&] { scene().destroy(find("A")); }},
        {"destroyed, then retagged",
         [&] {
             SceneObject& e = find("E");
             scene().destroy(e);
             // A destroyed object can still be written to until the frame ends, but a new tag must
             // not bring it back into the lookups.
             e.set_tag("Tycoon");
         }},
        {"end of frame", [&] { frames(1); }},
        {"kept across a load", [&] { scene().keep_alive(find("D")); }},
        {"next scene",
         [&] { load(R"({"objects": [{"id": "n", "name": "N", "tag": "Car1"}]})", "Two"); }},
    };
    for (const auto& [what, step] : steps) {
        step();
        // "Person" has a holder for two steps only and "None" has none at all, so empty answers
        // are compared too.
        for (const std::string tag : {"Car1", "Tycoon", "Person", "Untagged", "None"}) {
            const std::vector<std::string> want = scanned_tag(scene(), tag);
            std::vector<std::string> got;
            for (const SceneObject* o : scene().find_all_with_tag(tag))
                got.push_back(o->name());
            EXPECT_EQ(got, want) << "after: " << what << " (" << tag << ")";
            // Asked for separately from the list: the first object must be the front of the list,
            // and null when the list is empty.
            const SceneObject* first = scene().find_with_tag(tag);
            EXPECT_EQ(first ? first->name() : "", want.empty() ? "" : want.front())
                << "after: " << what << " (" << tag << ")";
        }
    }
    // B and its copy, which also had this tag, went with the first scene; D was kept.
    EXPECT_EQ(scanned_tag(scene(), "Tycoon"), (std::vector<std::string>{"D"}));
}

// The main camera as a walk over every object finds it.
std::string scanned_main_camera(const Scene& scene) {
    // The first match in the scene's order wins, so where two tagged cameras are live the earlier
    // object is the main one. An empty string stands for no camera.
    for (const auto& o : scene.objects())
        for (const auto& c : o->components())
            if (const auto* cam = dynamic_cast<const Camera*>(c.get());
                cam && cam->is_active_and_enabled() && o->tag() == "MainCamera")
                return o->name();
    return "";
}

TEST_F(SceneTest, TheMainCameraFollowsEveryChangeOfTheSceneAndOfTags) {
    // The expected answers in order: A, B, still B since it comes before C, A, B, C, B, C, C,
    // none, C, D, none, N. The steps alter one condition at a time: the tag, the camera's switch,
    // the object's switch, or whether either still exists.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"load",
         [&] {
             load(R"({"objects": [
                 {"id": "a", "name": "A", "tag": "MainCamera", "components": [{"type": "Camera"}]},
                 {"id": "b", "name": "B", "tag": "MainCamera", "components": [{"type": "Camera"}]},
                 {"id": "c", "name": "C", "components": [{"type": "Camera"}]}
             ]})");
         }},
        {"the first one's tag taken away", [&] { find("A").set_tag("Untagged"); }},
        {"a later one tagged", [&] { find("C").set_tag("MainCamera"); }},
        {"the first one tagged again", [&] { find("A").set_tag("MainCamera"); }},
        {"its camera disabled", [&] { find("A").get_component<Camera>()->set_enabled(false); }},
        {"the next one deactivated", [&] { find("B").set_active(false); }},
        {"reactivated", [&] { find("B").set_active(true); }},
        {"destroyed", [&] { scene().destroy(find("B")); }},
        {"end of frame", [&] { frames(1); }},
        {"the last one's camera destroyed",
         [&] { scene().destroy(*find("C").get_component<Camera>()); }},
        {"a camera added to a tagged object", [&] { find("C").add_component<Camera>(); }},
        {"made at run time, tagged, with a camera",
         [&] {
             SceneObject& d = scene().create_object("D");
             d.add_component<Camera>();
             // Tagged after the camera was added, so the lookup has to notice the tag and not just
             // the new component.
             d.set_tag("MainCamera");
             scene().destroy(find("C"));
         }},
        {"none left", [&] { scene().destroy(find("D")); }},
        {"next scene",
         [&] {
             load(R"({"objects": [{"id": "n", "name": "N", "tag": "MainCamera",
                                   "components": [{"type": "Camera"}]}]})",
                  "Two");
         }},
    };
    for (const auto& [what, step] : steps) {
        step();
        const Camera* main = Camera::main(scene());
        EXPECT_EQ(main ? main->object().name() : "", scanned_main_camera(scene()))
            << "after: " << what;
        // The second call comes with nothing changed in between and must give the same camera.
        EXPECT_EQ(Camera::main(scene()), main) << "asked again after: " << what;
    }
}

TEST_F(SceneTest, ASceneLoadedAgainIsBuiltAfreshFromItsText) {
    const std::string first = R"({"objects": [
        {"id": "a", "name": "A", "position": [1, 2, 3], "components": [{"type": "Probe", "value": 5}]}
    ]})";
    const std::string second = R"({"objects": [{"id": "b", "name": "B"}]})";
    auto shown = [&] {
        std::string out;
        for (const auto& o : scene().objects()) {
            if (o->is_destroyed()) continue;
            out += o->name();
            // Appended piece by piece: GCC 12 at -O3 misreads `"=" + std::string` (-Wrestrict).
            if (const Probe* p = o->get_component<Probe>())
                out.append("=").append(std::to_string(p->value));
            out.append("@").append(std::to_string(o->transform().position().x)).append(" ");
        }
        return out;
    };
    const std::string built = "A=5@1.000000 ";
    struct Case {
        const char* what;
        std::function<void()> step;
        std::string want;
    };
    // Run in order on one engine, so a case also checks what the one before left behind. The scene
    // is named S or T and the text varies apart from the file name, so neither name alone can
    // decide what is built.
    const Case cases[] = {
        {"first load", [&] { engine().load_scene_text("S", first, "s.json"); }, built},
        {"changed in play, loaded again",
         [&] {
             // Both edits are made to live objects only. The load after them must give 5 and x = 1
             // again, not 9 and 8.
             find("A").get_component<Probe>()->value = 9;
             find("A").transform().set_position({8, 0, 0});
             engine().load_scene_text("S", first, "s.json");
         },
         built},
        {"the same file with other text", [&] { engine().load_scene_text("S", second, "s.json"); },
         "B@0.000000 "},
        {"the first text from another file",
         [&] { engine().load_scene_text("T", first, "t.json"); }, built},
        {"a broken text leaves the scene",
         [&] {
             // The first 20 characters are cut off inside the JSON. The load throws and the scene
             // from the case before must still be there, which is why the expected text is
             // unchanged.
             EXPECT_THROW(engine().load_scene_text("S", first.substr(0, 20), "s.json"), SceneError);
         },
         built},
        {"the broken text again is refused again",
         [&] {
             // Loading the same broken text once more must fail again and must not pass for a text
             // already read.
             EXPECT_THROW(engine().load_scene_text("S", first.substr(0, 20), "s.json"), SceneError);
         },
         built},
        {"back to the first", [&] { engine().load_scene_text("S", first, "s.json"); }, built},
    };
    for (const Case& c : cases) {
        c.step();
        EXPECT_EQ(shown(), c.want) << c.what;
    }
}

// Switches another object on as it comes alive.
class Activator : public Component {
  public:
    Ref<SceneObject> target;
    void on_enable() override {
        // The target reads as null once it is destroyed, and then nothing is switched on.
        if (SceneObject* t = target.get()) t->set_active(true);
    }
};

// Coming alive switches on further objects, three deep: each subtree comes alive whole, and
// the outer one goes on where it was.
TEST_F(SceneTest, ActivationInsideActivationBringsEverySubtreeAlive) {
    std::vector<std::string> j;
    auto make = [&](const char* name, SceneObject* parent) -> SceneObject& {
        SceneObject& o = scene().create_object(name, parent);
        // Switched off before components are added, so no hook runs until the test turns the
        // object on.
        o.set_active(false);
        return o;
    };
    auto probe = [&](SceneObject& o, const char* label) {
        auto& p = o.add_component<Probe>();
        p.label = label;
        p.journal = &j;
    };
    SceneObject& a = make("A", nullptr);
    SceneObject& b = make("B", nullptr);
    SceneObject& c = make("C", nullptr);
    // Added before A's probe, so B comes alive before "a" is enabled.
    a.add_component<Activator>().target = &b;
    probe(a, "a");
    probe(make("A1", &a), "a1");
    b.add_component<Activator>().target = &c;
    probe(make("B1", &b), "b1");
    probe(make("C1", &c), "c1");
    for (const char* kid : {"A1", "B1", "C1"})
        find(kid).set_active(true);  // each still under an inactive parent
    j.clear();
    a.set_active(true);
    std::vector<std::string> enabled;
    // Coming alive also writes a "create" entry for each probe; only the enabling order is
    // compared here.
    for (const std::string& e : j)
        if (e.ends_with(":enable")) enabled.push_back(e);
    // A's Activator switches on B, whose Activator switches on C, so C1 is enabled first. Control
    // then returns to B and reaches B1, then to A for its own probe, and last to A1.
    EXPECT_EQ(enabled,
              (std::vector<std::string>{"c1:enable", "b1:enable", "a:enable", "a1:enable"}));
}

TEST_F(SceneTest, HooksFollowActivationAndEnabling) {
    std::vector<std::string> j;
    SceneObject& o = scene().create_object("o");
    o.set_active(false);
    auto& p = o.add_component<Probe>();
    p.label = "p";
    p.journal = &j;
    EXPECT_TRUE(j.empty());  // nothing runs on an inactive object
    o.set_active(true);
    // Both hooks run inside set_active; "start" waits for the next frame.
    EXPECT_EQ(j, (std::vector<std::string>{"p:create", "p:enable"}));
    frames(2);
    EXPECT_EQ(j.back(), "p:start");
    // Two frames gave two calls, so the frame in which a component starts already counts.
    EXPECT_EQ(p.frames, 2);
    p.set_enabled(false);
    frames(3);
    EXPECT_EQ(p.frames, 2);
    EXPECT_EQ(j.back(), "p:disable");
    p.set_enabled(true);
    // The component is enabled again but its object is now off, and both must be on for the frame
    // hook to run.
    o.set_active(false);
    frames(1);
    EXPECT_EQ(p.frames, 2);
    scene().destroy(o);
    // The hook runs inside destroy, not when the memory goes at the end of the frame.
    EXPECT_EQ(j.back(), "p:destroy");
    EXPECT_EQ(std::count(j.begin(), j.end(), "p:start"), 1);
}

// Runs `act` in its frame hook.
class Actor : public Component {
  public:
    std::function<void()> act;
    void on_frame() override {
        // An empty function is skipped; calling it would throw.
        if (act) act();
    }
};
class NoHooks : public Component {};
class LateOnly : public Component {
  public:
    void on_late_frame() override {}
};
class InheritsFrame : public Probe {};

TEST(Hooks, ReadFromTheTypesDeclarations) {
    EXPECT_EQ(Component::hooks_of<NoHooks>(), 0);
    // Probe also overrides the create, enable, start, disable and destroy hooks, yet the result is
    // the frame bit alone: those are not part of this mask.
    EXPECT_EQ(Component::hooks_of<Probe>(), hook_frame);
    // The override comes from the base class, so a check of the class's own members alone would
    // miss it.
    EXPECT_EQ(Component::hooks_of<InheritsFrame>(), hook_frame);
    EXPECT_EQ(Component::hooks_of<LateOnly>(), hook_late_frame);
    // Tests a single bit and leaves open which other hooks Camera has.
    EXPECT_EQ(Component::hooks_of<Camera>() & hook_frame, 0);
}

TEST_F(SceneTest, TheFrameWalkSeesWhatEarlierHooksChanged) {
    SceneObject& first = scene().create_object("first");
    // Made before the probes, so its hook comes ahead of theirs in the walk and can change what
    // the walk has yet to reach.
    auto& actor = first.add_component<Actor>();
    SceneObject& group = scene().create_object("group");
    auto& in_group = scene().create_object("in_group", &group).add_component<Probe>();
    auto& doomed = scene().create_object("doomed").add_component<Probe>();
    int doomed_frames = 0;
    // The probe is gone once the frame ends, so its count is kept in a local and read from there.
    doomed.frames_seen = &doomed_frames;
    SceneObject& shelf = scene().create_object("shelf");
    shelf.set_active(false);
    auto& moved = scene().create_object("moved").add_component<Probe>();
    SceneObject& later = scene().create_object("later");
    auto& disabled = later.add_component<Probe>();
    // Lets everything start and run once. The expected counts of 1 below are this frame; the next
    // one must add nothing.
    frames(1);
    Probe* made = nullptr;
    Probe* added = nullptr;
    actor.act = [&] {
        group.set_active(false);
        scene().destroy(doomed.object());
        // The shelf is inactive, so the probe falls out of the walk by its new parent, with its
        // own switches still on.
        moved.object().set_parent(&shelf);
        disabled.set_enabled(false);
        made = &scene().create_object("made").add_component<Probe>();
        added = &later.add_component<Probe>();
        actor.act = nullptr;
    };
    frames(1);
    EXPECT_EQ(in_group.frames, 1);
    EXPECT_EQ(doomed_frames, 1);
    EXPECT_EQ(moved.frames, 1);
    EXPECT_EQ(disabled.frames, 1);
    EXPECT_EQ(made->frames, 0) << "joins once started";
    EXPECT_EQ(added->frames, 0);
    EXPECT_FALSE(in_group.object().active_in_hierarchy());
    EXPECT_FALSE(moved.object().active_in_hierarchy());
    // Both new probes have started by now and take part for the first time.
    frames(1);
    EXPECT_EQ(made->frames, 1);
    EXPECT_EQ(added->frames, 1);
    // Back on: the cached activation follows the parent.
    group.set_active(true);
    // Having no parent leaves just the object's own switch, which was never turned off.
    moved.object().set_parent(nullptr);
    disabled.set_enabled(true);
    frames(1);
    EXPECT_TRUE(in_group.object().active_in_hierarchy());
    EXPECT_EQ(in_group.frames, 2);
    EXPECT_EQ(moved.frames, 2);
    EXPECT_EQ(disabled.frames, 2);
}

TEST_F(SceneTest, AWalkVisitsWhatEarlierHooksBringBackFurtherOnAndSkipsTheWaiting) {
    auto& earlier = scene().create_object("earlier").add_component<Probe>();
    auto& actor = scene().create_object("actor").add_component<Actor>();
    std::vector<Probe*> waiting;  // never live, between the actor and the rest
    // Their probes are added while the object is active, then switched off before a frame could
    // start them. Twenty in a row make a stretch the walk has to pass over.
    for (int i = 0; i < 20; ++i) {
        SceneObject& o = scene().create_object("waiting");
        waiting.push_back(&o.add_component<Probe>());
        o.set_active(false);
    }
    auto& back = scene().create_object("back").add_component<Probe>();
    auto& reenabled = scene().create_object("reenabled").add_component<Probe>();
    auto& tail = scene().create_object("tail").add_component<Probe>();
    frames(1);  // all started but the waiting ones
    earlier.object().set_active(false);
    back.object().set_active(false);
    reenabled.set_enabled(false);
    frames(1);
    const auto counts = [&] {
        return std::vector<int>{earlier.frames, back.frames, reenabled.frames, tail.frames};
    };
    // Only the tail ran in the second frame; the other three were off.
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 2}));

    actor.act = [&] {
        earlier.object().set_active(true);  // passed already: next frame
        back.object().set_active(true);     // further on: this frame
        reenabled.set_enabled(true);
        tail.object().set_active(false);
        actor.act = nullptr;
    };
    frames(1);
    // The first probe lies before the actor and was already passed. The next two lie after it and
    // run at once, while the tail was switched off before its turn.
    EXPECT_EQ(counts(), (std::vector<int>{1, 2, 2, 2}));
    frames(1);
    EXPECT_EQ(counts(), (std::vector<int>{2, 3, 3, 2}));

    // A hook that destroys what follows it and brings a waiting one alive.
    actor.act = [&] {
        scene().destroy(back.object());
        waiting[5]->object().set_active(true);  // never started: starts before the next frame
        actor.act = nullptr;
    };
    frames(1);
    // This probe follows the destroyed one in the walk, so its count shows that the walk went on
    // past the gap.
    EXPECT_EQ(reenabled.frames, 4);
    EXPECT_EQ(waiting[5]->frames, 0);
    frames(1);
    EXPECT_EQ(waiting[5]->frames, 1);
    for (size_t i = 0; i < waiting.size(); ++i) {
        if (i != 5) {
            EXPECT_EQ(waiting[i]->frames, 0) << i;
        }
    }
}

TEST_F(SceneTest, ActivationInTheHierarchyFollowsEveryChange) {
    SceneObject& root = scene().create_object("root");
    SceneObject& mid = scene().create_object("mid", &root);
    SceneObject& leaf = scene().create_object("leaf", &mid);
    SceneObject& other = scene().create_object("other");
    // An object is active here only if its own switch and those of all the objects above it are
    // on.
    auto state = [&] {
        return std::vector<bool>{root.active_in_hierarchy(), mid.active_in_hierarchy(),
                                 leaf.active_in_hierarchy()};
    };
    using V = std::vector<bool>;
    EXPECT_EQ(state(), (V{true, true, true}));
    root.set_active(false);
    EXPECT_EQ(state(), (V{false, false, false}));
    // Switched off while the root is already off, so nothing changes yet. The setting has to be
    // remembered, and shows when the root comes back on.
    mid.set_active(false);
    root.set_active(true);
    EXPECT_EQ(state(), (V{true, false, false}));
    leaf.set_parent(&other);  // out from under the inactive one
    EXPECT_EQ(state(), (V{true, false, true}));
    other.set_active(false);
    EXPECT_EQ(state(), (V{true, false, false}));
    // Moving the leaf under the active root is enough to bring it back, since its own switch was
    // never off.
    leaf.set_parent(&root);
    mid.set_active(true);
    EXPECT_EQ(state(), (V{true, true, true}));
    SceneObject& late = scene().create_object("late", &mid);
    EXPECT_TRUE(late.active_in_hierarchy());
    scene().destroy(root);
    // Destroying the root takes everything below it along. The references can still be read
    // because no frame has ended.
    EXPECT_EQ(state(), (V{false, false, false}));
    EXPECT_FALSE(late.active_in_hierarchy());
}

TEST_F(SceneTest, RefsReadEmptyOnceTheTargetIsDestroyed) {
    SceneObject& a = scene().create_object("a");
    auto& probe = a.add_component<Probe>();
    Ref<SceneObject> ra(&a);
    Ref<Probe> rp(&probe);
    // Made from the typed reference, so the one on the base type has to notice the destruction
    // too.
    Ref<Component> rc = rp;
    EXPECT_TRUE(ra && rp && rc);
    // All three go empty here, while the memory is still there.
    scene().destroy(a);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
    frames(1);  // memory goes at the end of the frame
    EXPECT_EQ(ra.get(), nullptr);
    EXPECT_EQ(scene().find("a", true), nullptr);
}

TEST_F(SceneTest, MovedListNamesWrittenWatchedObjectsOnceAndNeverFreedOnes) {
    SceneObject& a = scene().create_object("a");
    SceneObject& b = scene().create_object("b");
    SceneObject& child = scene().create_object("child", &a);
    scene().watch_placement(a);
    scene().watch_placement(child);
    std::vector<SceneObject*> moved;
    // Hands over the objects moved since the last call and starts a new list. The vector's old
    // content is replaced: further down it goes from one entry to none without being cleared here.
    scene().take_moved(moved);
    EXPECT_TRUE(moved.empty());  // parenting the child wrote it before it was watched

    a.transform().set_position({1, 0, 0});
    a.transform().set_euler_angles({0, 90, 0});
    a.transform().set_local_scale({2, 2, 2});
    b.transform().set_position({1, 0, 0});  // not watched
    EXPECT_TRUE(scene().any_moved());
    scene().take_moved(moved);
    EXPECT_EQ(moved, std::vector<SceneObject*>{&a});  // once, and not its untouched child
    scene().take_moved(moved);
    EXPECT_TRUE(moved.empty());

    // Listed, then destroyed: gone from the list at once and after its memory went.
    child.transform().set_position({0, 1, 0});
    // Written after the child, so both are on the list when the child is destroyed and only this
    // one may be left.
    a.transform().set_position({2, 0, 0});
    scene().destroy(child);
    scene().take_moved(moved);
    EXPECT_EQ(moved, std::vector<SceneObject*>{&a});
    a.transform().set_position({3, 0, 0});
    SceneObject& doomed = scene().create_object("doomed");
    scene().watch_placement(doomed);
    doomed.transform().set_position({0, 0, 1});
    // The frame after this frees the object while its move has not been collected; the list must
    // not hand out a pointer to it.
    scene().destroy(doomed);
    frames(1);
    scene().take_moved(moved);
    EXPECT_EQ(moved, std::vector<SceneObject*>{&a});
}

// Writing the placement an object already has is no move (code that holds a pose every frame
// costs its followers nothing); any other bits are, 0 over -0 included.
struct WriteCase {
    const char* name;
    std::function<void(Transform&)> write;
    // Whether the write must count as a move.
    bool moves;
};

TEST_F(SceneTest, WritingTheSamePlacementIsNoMove) {
    // The starting x is -0.0, which compares equal to 0. That lets one case tell a comparison of
    // bits from one of values: writing 0 over it must count as a move.
    const WriteCase cases[] = {
        {"same world position",
         [](Transform& t) {
             t.set_position({-0.0f, 2, 3});
         },
         false},
        {"same local position",
         [](Transform& t) {
             // The object has no parent, so world and local position are the same numbers and this
             // must be no move either.
             t.set_local_position({-0.0f, 2, 3});
         },
         false},
        {"same rotation",
         [](Transform& t) {
             t.set_euler_angles({0, 90, 0});
         },
         false},
        {"same local rotation",
         [](Transform& t) {
             // Counts as the same only if set_euler_angles stored exactly the bits that
             // euler_to_quat gives for these angles.
             t.set_local_rotation(euler_to_quat({0, 90, 0}));
         },
         false},
        {"same scale",
         [](Transform& t) {
             t.set_local_scale({2, 2, 2});
         },
         false},
        {"same position and rotation",
         [](Transform& t) {
             t.set_position_and_rotation({-0.0f, 2, 3}, euler_to_quat({0, 90, 0}));
         },
         false},
        {"another position",
         [](Transform& t) {
             t.set_position({-0.0f, 2, 3.001f});
         },
         true},
        {"zero over negative zero",
         [](Transform& t) {
             t.set_local_position({0, 2, 3});
         },
         true},
        {"another rotation",
         [](Transform& t) {
             t.set_euler_angles({0, 91, 0});
         },
         true},
        {"another scale",
         [](Transform& t) {
             t.set_local_scale({2, 2, 2.5f});
         },
         true},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& o = scene().create_object(c.name);
        SceneObject& child = scene().create_object("child", &o);
        child.transform().set_local_position({1, 0, 0});
        o.transform().set_position({-0.0f, 2, 3});
        o.transform().set_euler_angles({0, 90, 0});
        o.transform().set_local_scale({2, 2, 2});
        // Watched only after the starting pose is written; the list is then emptied, so a move
        // seen later comes from the write under test.
        scene().watch_placement(o);
        std::vector<SceneObject*> moved;
        scene().take_moved(moved);
        const std::uint64_t stamp = o.transform().world_stamp();
        // The child is never written in the case, but its world placement depends on the parent's.
        // Its stamp must change when the parent moves and stay when the parent does not.
        const std::uint64_t child_stamp = child.transform().world_stamp();
        const Vec3 child_at = child.transform().position();
        c.write(o.transform());
        EXPECT_EQ(o.transform().world_stamp() != stamp, c.moves);
        EXPECT_EQ(child.transform().world_stamp() != child_stamp, c.moves);
        EXPECT_EQ(scene().any_moved(), c.moves);
        if (!c.moves) {
            EXPECT_EQ(child.transform().position(), child_at);
        }
        // Empties the list before the next case, which needs any_moved() to start out false.
        scene().take_moved(moved);
        scene().destroy(o);
        frames(1);
    }
}

// A component too large for the shared slabs, and one that must start on a 64-byte boundary.
class Big : public Component {
  public:
    // 200 ints take 800 bytes where an int has four. The braces set them to zero, which the end of
    // the test checks on memory that may have been used before.
    std::array<int, 200> values{};
};
class alignas(64) Aligned : public Component {
  public:
    // Read back at the end, to show that no neighbour wrote over it.
    int value = 7;
};

TEST_F(SceneTest, ComponentMemoryIsReusedWithoutMixingUpComponents) {
    std::vector<Ref<Probe>> kept, dropped;
    std::vector<Ref<Big>> bigs;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Of 300 objects a round, every third is kept, 100 in all, and 200 are destroyed, so
        // living and freed components lie mixed together.
        for (int i = 0; i < 300; ++i) {
            SceneObject& o = scene().create_object("p");
            auto& p = o.add_component<Probe>();
            p.value = round * 1000 + i;
            // Too long for the space inside a usual string object, so the text has memory of its
            // own. A component built over another would spoil it.
            p.label = "probe " + std::to_string(p.value) + " with a label past the short form";
            // Ordinary allocation need not give addresses that are multiples of 64, so each one is
            // tested.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&o.add_component<Aligned>()) % 64, 0u);
            if (i % 10 == 0) bigs.emplace_back(&o.add_component<Big>());
            (i % 3 == 0 ? kept : dropped).emplace_back(&p);
        }
        for (auto& r : dropped)
            if (Probe* p = r.get()) scene().destroy(p->object());
        frames(1);
        // The dropped ones' Refs hold their memory, so nothing new can take it.
        for (auto& r : dropped)
            EXPECT_FALSE(r);
        dropped.clear();  // now it may be reused by the next round
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        const Probe* p = kept[i].get();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->label,
                  "probe " + std::to_string(p->value) + " with a label past the short form");
        // The value holds the round: 1150 was made in round 1 and has seen rounds 1 and 2, so 1 +
        // 2 - 1 = 2 frames.
        EXPECT_EQ(p->frames, 1 + 2 - (p->value / 1000));  // one frame per round since made
        EXPECT_EQ(p->object().get_component<Aligned>()->value, 7);
    }
    for (auto& r : bigs) {
        // Most of these sat on objects that were destroyed and read as null. The rest are on
        // objects whose i divides by both 3 and 10, three rounds of ten.
        if (Big* b = r.get()) {
            EXPECT_EQ(b->values[199], 0);
        }
    }
}

TEST_F(SceneTest, DelayedRemovalWaitsGameTime) {
    SceneObject& a = scene().create_object("a");
    Ref<SceneObject> r(&a);
    scene().destroy(a, 1.0);
    run_for(0.9);
    EXPECT_TRUE(r);
    engine().time().set_scale(0);
    frames(120);
    EXPECT_TRUE(r);  // frozen game, nothing removed
    engine().time().set_scale(1);
    // 0.9 s and 0.2 s pass the one second asked for; the frozen frames in between add nothing.
    run_for(0.2);
    EXPECT_FALSE(r);
}

TEST_F(SceneTest, TemplateCopyPointsInsideReferencesAtTheCopy) {
    load(R"({"objects": [
        {"id": "outside", "name": "Outside"},
        {"id": "tpl", "name": "Blast", "tag": "FX", "active": false,
         "components": [{"type": "Probe", "value": 7, "other": "outside", "buddy": "part:Probe"}]},
        {"id": "part", "name": "Part", "parent": "tpl", "position": [0, 1, 0],
         "components": [{"type": "Probe", "label": "inner", "other": "tpl"}]}
    ]})");
    SceneObject& tpl = find("Blast");
    // The template is switched on just for the copying, so the copy starts out active, and is put
    // back right after. The copy must stay active then.
    tpl.set_active(true);
    SceneObject& copy = scene().instantiate(tpl, {5, 0, 0}, quat_identity());
    tpl.set_active(false);
    EXPECT_NE(&copy, &tpl);
    EXPECT_EQ(copy.tag(), "FX");
    auto* p = copy.get_component<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value, 7);
    EXPECT_EQ(p->other.get(), &find("Outside"));  // outside the template: same target
    ASSERT_EQ(copy.children().size(), 1u);
    SceneObject* part = copy.children()[0];
    EXPECT_EQ(p->buddy.get(), part->get_component<Probe>());  // inside: the copy's own part
    // "tpl" names the root of the template, so in the copy it has to point at the copy's root.
    EXPECT_EQ(part->get_component<Probe>()->other.get(), &copy);
    // The given position applies to the copy's root. The part keeps its local (0, 1, 0) and ends
    // at (5, 1, 0).
    EXPECT_NEAR(part->transform().position().x, 5, 1e-5);
    EXPECT_NEAR(part->transform().position().y, 1, 1e-5);
    EXPECT_TRUE(copy.active_in_hierarchy());
}

TEST_F(SceneTest, SceneChangeDestroysObjectsRoutinesAndKeepsKeptObjects) {
    engine().build_list().add("One", "one.json");
    load(R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe"}]},
                         {"id": "k", "name": "Kept", "components": [{"type": "Probe"}]}]})",
         "One");
    Ref<SceneObject> a(&find("A"));
    Ref<Probe> pa(find("A").get_component<Probe>());
    Ref<Probe> kept(find("Kept").get_component<Probe>());
    // Has to come before the next load, which removes the objects not marked this way.
    scene().keep_alive(find("Kept"));
    bool resumed = false;
    auto routine = [](bool& flag) -> Routine {
        co_await wait(1.0);
        flag = true;
    };
    // Needs 1 s of game time, but its owner goes with the scene change before any of it has
    // passed.
    pa->start_routine(routine(resumed));
    kept->start_routine([]() -> Routine { co_await wait(0.5); }());
    load(R"({"objects": [{"id": "b", "name": "B"}]})", "Two");
    EXPECT_FALSE(a);
    EXPECT_FALSE(pa);
    EXPECT_TRUE(kept);
    EXPECT_EQ(scene().name(), "Two");
    EXPECT_NE(scene().find("B"), nullptr);
    EXPECT_NE(scene().find("Kept"), nullptr);
    // Long enough for both waits. The kept object's routine ends by itself after 0.5 s, so the
    // count of zero below covers one that finished and one that died.
    run_for(2.0);
    EXPECT_FALSE(resumed);  // died with its owner
    EXPECT_EQ(engine().scheduler().routine_count(), 0u);
}

TEST_F(SceneTest, FirstComponentAndChildLookups) {
    load(R"({"objects": [
        {"id": "x", "name": "X", "active": false, "components": [{"type": "Probe", "label": "x"}]},
        {"id": "rig", "name": "Rig"},
        {"id": "cam", "name": "Cam", "parent": "rig", "components": [{"type": "Probe", "label": "cam"}]}
    ]})");
    // X comes first in load order but is inactive, so it is found only when inactive objects are
    // asked for.
    EXPECT_EQ(scene().first_component<Probe>()->label, "cam");
    EXPECT_EQ(scene().first_component<Probe>(true)->label, "x");
    // The rig has no probe itself; the search goes down to its child.
    EXPECT_EQ(find("Rig").get_component_in_children<Probe>()->label, "cam");
    find("Cam").set_active(false);
    EXPECT_EQ(find("Rig").get_component_in_children<Probe>(), nullptr);
    EXPECT_EQ(find("Rig").get_component_in_children<Probe>(true)->label, "cam");
}

// Types beside Component, with the Component part first or after another base.
struct Marked {
    // Makes the type polymorphic, which dynamic_cast needs in order to cast from it.
    virtual ~Marked() = default;
    int mark = 7;
};
// With another base first, the Component part need not lie at the object's start. A cast to Marked
// then has to shift the pointer, by an amount that differs between these two classes.
class MarkedFirst : public Marked, public Component {};
class MarkedLast : public Component, public Marked {};
class Unmarked : public Component {};

TEST_F(SceneTest, ComponentCastsAgreeWithTheLanguagesCast) {
    SceneObject& o = scene().create_object("o");
    std::vector<Component*> all = {&o.add_component<MarkedFirst>(), &o.add_component<MarkedLast>(),
                                   &o.add_component<Unmarked>(), &o.add_component<Probe>()};
    // Every pair twice over, so the second answer comes from what the first left behind.
    for (int round = 0; round < 2; ++round)
        for (Component* c : all) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << typeid(*c).name());
            EXPECT_EQ(component_cast<Marked>(c), dynamic_cast<Marked*>(c));
            // The same question through a pointer to const must get the same answer.
            EXPECT_EQ(component_cast<const Marked>(static_cast<const Component*>(c)),
                      dynamic_cast<const Marked*>(c));
            EXPECT_EQ(component_cast<Probe>(c), dynamic_cast<Probe*>(c));
            EXPECT_EQ(component_cast<MarkedLast>(c), dynamic_cast<MarkedLast*>(c));
            if (Marked* m = component_cast<Marked>(c)) {
                // Reads through the pointer, since a wrongly shifted one would not find the 7.
                EXPECT_EQ(m->mark, 7);
            }
        }
    EXPECT_EQ(component_cast<Marked>(static_cast<Component*>(nullptr)), nullptr);
    // Two components here are a Marked; the one added first is returned.
    EXPECT_EQ(o.get_component<Marked>(), dynamic_cast<Marked*>(all[0]));
}

TEST_F(SceneTest, AKeptLookupSearchesAgainOnlyWhenItsAnswerMayHaveChanged) {
    load(R"({"objects": [
        {"id": "a", "name": "A", "components": [{"type": "Probe", "label": "a"}]},
        {"id": "b", "name": "B"}
    ]})");
    KeptLookup<Probe> kept;
    int searches = 0;
    // The search is handed over as a function and counted, so a test can tell a remembered answer
    // from a new search.
    auto look = [&] {
        return kept.get(scene(), [&] {
            ++searches;
            return scene().first_component<Probe>();
        });
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* found;  // label, or "" for none
        int searched;       // searches the lookup made
    };
    // The cases follow one another. A switched off leaves no answer, and the probe added to B
    // becomes it until destroyed. Then A comes back. "Missing, nothing changed" expects no search,
    // so finding nothing has to be remembered as well.
    const Case cases[] = {
        {"first", [] {}, "a", 1},
        {"nothing changed", [] {}, "a", 0},
        {"a frame went by", [&] { frames(1); }, "a", 0},
        {"a field changed", [&] { find("A").get_component<Probe>()->value = 3; }, "a", 0},
        {"moved",
         [&] {
             find("A").transform().set_position({1, 2, 3});
         },
         "a", 0},
        {"its object deactivated", [&] { find("A").set_active(false); }, "", 1},
        {"missing, nothing changed", [] {}, "", 0},
        {"a component added elsewhere", [&] { find("B").add_component<Probe>().label = "b"; }, "b",
         1},
        {"the found one destroyed", [&] { scene().destroy(*find("B").get_component<Probe>()); }, "",
         1},
        {"reactivated", [&] { find("A").set_active(true); }, "a", 1},
        {"forgotten", [&] { kept.forget(); }, "a", 1},
    };
    for (const Case& c : cases) {
        c.change();
        // Set back for each case, so the number compared is the searches of this one lookup.
        searches = 0;
        Probe* p = look();
        EXPECT_EQ(p ? p->label : "", c.found) << c.what;
        EXPECT_EQ(searches, c.searched) << c.what;
    }
}

// What a list of Probes must hold, found the slow way: every object in load order, every
// component on it.
std::vector<std::string> scanned(const Scene& scene, Listed which) {
    std::vector<std::string> out;
    for (const auto& o : scene.objects()) {
        if (o->is_destroyed()) continue;
        // The three lists narrow step by step: all takes what is not destroyed, on_active needs
        // the object active with its parents, and live also needs the component enabled.
        if (which != Listed::all && !o->active_in_hierarchy()) continue;
        for (Probe* p : o->get_components<Probe>())
            if (which != Listed::live || p->enabled()) out.push_back(p->label);
    }
    return out;
}

// Labels are compared, not pointers, so a failure shows which probe is missing or out of order.
std::vector<std::string> listed(const Scene& scene, Listed which) {
    std::vector<std::string> out;
    for (Probe* p : scene.components<Probe>(which))
        out.push_back(p->label);
    return out;
}

TEST_F(SceneTest, ComponentListsFollowEveryChangeOfTheScene) {
    const char* first = R"({"objects": [
        {"id": "a", "name": "A", "components": [{"type": "Probe", "label": "a"}]},
        {"id": "off", "name": "Off", "active": false,
         "components": [{"type": "Probe", "label": "off"}]},
        {"id": "kid", "name": "Kid", "parent": "a", "components": [{"type": "SubProbe", "label": "kid"}]},
        {"id": "b", "name": "B", "components": [{"type": "Probe", "label": "b1"},
                                                {"type": "Probe", "label": "b2"}]}
    ]})";
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"load", [&] { load(first, "One"); }},
        {"component added to an older object",
         [&] { find("A").add_component<Probe>().label = "a2"; }},
        {"object made at run time",
         [&] { scene().create_object("C").add_component<SubProbe>().label = "c"; }},
        {"copy", [&] { scene().instantiate(find("B")); }},
        {"deactivated parent", [&] { find("A").set_active(false); }},
        {"activated", [&] { find("Off").set_active(true); }},
        {"disabled", [&] { find("B").get_component<Probe>()->set_enabled(false); }},
        {"component destroyed", [&] { scene().destroy(*find("B").components()[1]); }},
        {"object destroyed", [&] { scene().destroy(find("Off")); }},
        {"end of frame", [&] { frames(1); }},
        {"re-enabled, re-activated",
         [&] {
             find("B").get_component<Probe>()->set_enabled(true);
             find("A").set_active(true);
         }},
        {"kept across a load", [&] { scene().keep_alive(find("C")); }},
        {"next scene",
         [&] {
             load(
                 R"({"objects": [{"id": "n", "name": "N", "components": [{"type": "Probe", "label": "n"}]}]})",
                 "Two");
         }},
    };
    // One list asked for before anything exists (kept up as the scene changes), and lists
    // asked for first after each step (built from the scene as it is then) must agree with
    // the scene itself.
    EXPECT_TRUE(scene().components<Probe>(Listed::all).empty());
    for (const auto& [what, step] : steps) {
        step();
        for (Listed which : {Listed::all, Listed::on_active, Listed::live})
            EXPECT_EQ(listed(scene(), which), scanned(scene(), which))
                << "after: " << what << " (" << static_cast<int>(which) << ")";
        // The subtype's own list must agree as well, and its members also belong in the list of
        // Probes above.
        std::vector<std::string> subs;
        for (SubProbe* p : scene().components<SubProbe>(Listed::all))
            subs.push_back(p->label);
        std::vector<std::string> scanned_subs;
        for (const auto& o : scene().objects())
            if (!o->is_destroyed())
                for (SubProbe* p : o->get_components<SubProbe>())
                    scanned_subs.push_back(p->label);
        EXPECT_EQ(subs, scanned_subs) << "after: " << what;
    }
    // The kept object stands before those of the new scene.
    EXPECT_EQ(listed(scene(), Listed::all), (std::vector<std::string>{"c", "n"}));
}

TEST_F(SceneTest, AComponentListWalkSurvivesHooksThatChangeTheScene) {
    load(R"({"objects": [
        {"id": "a", "name": "A", "components": [{"type": "Probe", "label": "a"}]},
        {"id": "b", "name": "B", "components": [{"type": "Probe", "label": "b"}]},
        {"id": "c", "name": "C", "components": [{"type": "Probe", "label": "c"}]}
    ]})");
    std::vector<std::string> met;
    for (Probe* p : scene().components<Probe>()) {
        met.push_back(p->label);
        if (p->label == "a") {
            scene().destroy(find("B"));    // not met any more
            // A hundred additions are enough to make a growing array move its storage, which would
            // break a walk holding plain pointers into it.
            for (int i = 0; i < 100; ++i)  // the list grows under the walk
                scene().create_object("new").add_component<Probe>().label = "new";
        }
    }
    // Whether the walk also meets the new probes is left open, so just the first two entries are
    // fixed.
    ASSERT_GE(met.size(), 2u);
    EXPECT_EQ(met[0], "a");
    EXPECT_EQ(met[1], "c");
    EXPECT_EQ(std::count(met.begin(), met.end(), "b"), 0);
}

TEST_F(SceneTest, ButtonsAndHostCallsGoThroughTheRegistry) {
    load(R"({"objects": [
        {"id": "gc", "name": "GameController", "components": [{"type": "Probe"}]},
        {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}]},
        {"id": "btn", "name": "Btn", "parent": "canvas", "components": [{"type": "Button",
            "on_click": [{"target": "gc", "op": "Bump"},
                         {"target": "gc", "component": "Probe", "op": "Add", "arg": 10}]}]},
        {"id": "sl", "name": "Slider", "parent": "canvas", "components": [{"type": "Slider",
            "on_value_changed": [{"target": "gc", "op": "AddF", "dynamic": true}],
            "whole_numbers": true, "max_value": 100}]}
    ]})");
    auto* probe = find("GameController").get_component<Probe>();
    // One press runs both entries: Bump adds 1 and Add adds 10, giving 11. The first entry names
    // no component, so it is found by the operation it offers.
    EXPECT_TRUE(engine().ui().press(find("Btn")));
    EXPECT_EQ(probe->value, 11);
    EXPECT_EQ(engine().ui().selected(), &find("Btn"));
    find("Btn").get_component<Button>()->interactable = false;
    // A refused press runs no entry; the value is still 11 further down.
    EXPECT_FALSE(engine().ui().press(find("Btn")));
    find("Btn").get_component<Button>()->interactable = true;
    find("Canvas").get_component<Canvas>()->set_enabled(false);
    EXPECT_FALSE(engine().ui().press(find("Btn")));  // hidden canvas: nothing to touch
    EXPECT_EQ(probe->value, 11);
    // Slider: every set notifies, with the value.
    auto* slider = find("Slider").get_component<Slider>();
    slider->set_value(4);
    // Sets the value it already has, yet notifies again: 11 + 4 + 4 = 19.
    slider->set_value(4);
    EXPECT_EQ(probe->value, 19);
    // Beyond max_value, so the slider stops at 100.
    slider->set_value(500);
    EXPECT_FLOAT_EQ(slider->value(), 100);
    // Host calls from another thread run on the main thread at the next frame.
    std::thread t([&] { engine().post_call("GameController", "Name", "安卓"); });
    // Joined first, so the call is surely queued and the empty label below means it is waiting for
    // a frame.
    t.join();
    EXPECT_EQ(probe->label, "");
    frames(1);
    EXPECT_EQ(probe->label, "安卓");
    // Neither call can be delivered, the first for want of an object and the second for want of an
    // operation. They are dropped with a warning and the frame goes on.
    engine().post_call("Nobody", "Name", "x");
    engine().post_call("GameController", "Nothing", "x");
    frames(1);
    EXPECT_TRUE(log().contains(LogLevel::warning,
                               "host call Name dropped: no active object named 'Nobody'"));
    EXPECT_TRUE(log().contains(LogLevel::warning,
                               "host call Nothing on 'GameController' dropped: no component "
                               "offers 'Nothing'"));
}

TEST(EngineShutdown, HostCallsStillQueuedAreLoggedWithTheirCount) {
    // Made before the engines, so it is still collecting when their destructors log.
    ScopedMemoryLog log;
    Log::set_stderr_enabled(false);
    {
        Engine e;
        // Takes no engine: it reaches the one that currently exists and returns true when the call
        // was queued.
        EXPECT_TRUE(Engine::post_to_current("GameController", "Name", "a"));
        EXPECT_TRUE(Engine::post_to_current("Hud", "Show", ""));
        EXPECT_TRUE(Engine::post_to_current("Hud", "Hide", ""));
    }
    {
        Engine quiet;
        quiet.post_call("GameController", "Name", "a");
        quiet.step(0.02f);  // delivered (and dropped for want of the object): nothing queued
    }
    Log::set_stderr_enabled(true);
    // The count comes first, then the calls in the order they were posted.
    EXPECT_TRUE(log.sink().contains(LogLevel::warning,
                                    "3 host calls still queued at shutdown, dropped: Name on "
                                    "'GameController', Show on 'Hud', Hide on 'Hud'"));
    const std::vector<std::string> lines = log.sink().lines();
    // One line in all, so the second engine, whose queue was empty, logged nothing at shutdown.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("at shutdown") != l.npos; }),
              1);
}

TEST_F(SceneTest, ARoutineOperationStartsItsRoutineOnTheComponent) {
    auto& p = scene().create_object("p").add_component<Probe>();
    const Json arg = 5;
    std::string error;
    // The argument is passed as JSON and turned into the int that BumpLater takes. The call
    // returns at the routine's first wait, so the value is still 0 right after it.
    ASSERT_TRUE(engine().registry().call(p, "BumpLater", &arg, error)) << error;
    EXPECT_EQ(p.value, 0);
    run_for(0.6);
    EXPECT_EQ(p.value, 5);
}

TEST_F(SceneTest, ImageFillIsClamped) {
    SceneObject& o = scene().create_object("img");
    auto& img = o.add_component<Image>();
    img.set_fill(1.5f);
    // Values outside 0 to 1 are moved to the nearer end: 1.5 becomes 1 and -0.5 becomes 0, while
    // 0.25 stays as it is.
    EXPECT_EQ(img.fill(), 1.0f);
    img.set_fill(-0.5f);
    EXPECT_EQ(img.fill(), 0.0f);
    img.set_fill(0.25f);
    EXPECT_EQ(img.fill(), 0.25f);
}

TEST_F(SceneTest, AudioSourcesFollowTheirState) {
    SceneObject& o = scene().create_object("sfx");
    auto& src = o.add_component<AudioSource>();
    src.play();
    EXPECT_TRUE(src.is_playing());
    src.play_one_shot("win");
    // Single sounds are listed by name, apart from the source's own playing state.
    EXPECT_EQ(src.one_shots(), std::vector<std::string>{"win"});
    src.set_enabled(false);
    EXPECT_FALSE(src.is_playing());  // disabling stops it
    src.play();
    EXPECT_FALSE(src.is_playing());  // a disabled source cannot play
    engine().audio().set_paused(true);
    EXPECT_TRUE(engine().audio().paused());
    // The value a source has when nothing sets it.
    EXPECT_EQ(src.priority, 128);
}

}  // namespace
// A pulsing marker swells from its scene size to (1 + amount) times it and back each beat, by
// game time: at rest while the time scale is 0, never drifting away from its own size.
TEST_F(SceneTest, APulseBeatsAboutTheObjectsOwnScale) {
    SceneObject& marker = scene().create_object("Marker");
    // Uneven on purpose, so a pulse that set one size for all axes would show. With y at 1, the y
    // read below is the pulse's factor itself.
    marker.transform().set_local_scale({2, 1, 2});
    Pulse& pulse = marker.add_component<Pulse>();
    pulse.amount = 0.2f;
    pulse.period = 1.0f;
    // Starting values outside the expected range of 1.0 to 1.2, so that the first sample replaces
    // both.
    float lowest = 10, highest = 0;
    for (int i = 0; i < 300; ++i) {  // five beats at 60 frames a second
        engine().step(1.0f / 60);
        const Vec3 s = marker.transform().local_scale();
        EXPECT_NEAR(s.x / s.y, 2.0f, 1e-4f) << "the shape stays";
        lowest = std::min(lowest, s.y);
        highest = std::max(highest, s.y);
    }
    // The tolerance is there because steps of 1/60 s need not land exactly on the turning points.
    EXPECT_NEAR(lowest, 1.0f, 0.01f);
    EXPECT_NEAR(highest, 1.2f, 0.01f);
    engine().time().set_scale(0);
    // Taken after five beats at whatever size the marker then has. The steps below must leave it
    // the same to the last digit.
    const Vec3 held = marker.transform().local_scale();
    for (int i = 0; i < 20; ++i)
        engine().step(1.0f / 60);
    EXPECT_EQ(marker.transform().local_scale(), held) << "still while the game stands still";
}

}  // namespace te
