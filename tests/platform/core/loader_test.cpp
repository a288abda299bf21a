/*
 * Checks how JSON scene text becomes live objects, and what stays in place when it cannot. Small
 * test types are registered next to the core ones; a test then loads a scene and reads the fields
 * back, or compares part of the error text. Further tests go through a build list, where a scene
 * is picked by name or position and loaded at once, at the end of a frame or over several. The
 * last group places prefabs through an engine of its own, with its own content folder, so its
 * scene is apart from the one the base fixture holds. A recurring rule is that a refused load
 * leaves the running scene as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "support/engine_test.h"

namespace te {
namespace {

// Scenes write the member's name, as in "Fly"; the names are given at registration, not taken from
// this declaration.
enum class Mode { Walk = 0, Drive = 1, Fly = 2 };

// A record inside a list, which lets the tests see a reference resolved, and an error path such as
// infos[1].marker built, below the top level of a component.
struct Info {
    Ref<SceneObject> marker;
    std::string text;
};

// A component with a field of many kinds: two widths of integer, a float, text, a vector, a
// colour, an enum, references to an object and to a component, and lists. The defaults differ from
// the values in the scenes, so a field that was skipped shows.
class Holder : public Component {
  public:
    int count = 0;
    std::int64_t big = 0;
    float speed = 1;
    bool flag = false;
    std::string name;
    Vec3 where{0, 0, 0};
    Color tint;
    Mode mode = Mode::Walk;
    Ref<SceneObject> target;
    Ref<Camera> cam;
    std::vector<Info> infos;
    std::vector<Ref<SceneObject>> many;
};

// Counts its frames, to see that a scene keeps running.
class Ticker : public Component {
  public:
    int frames = 0;
    void on_frame() override { ++frames; }
};

// The text given for each field is its key in the scene file. A member added to Holder but not
// named here would be refused as an unknown field.
void register_loader_types(Registry& r) {
    r.enumeration<Mode>("Mode", {{"Walk", Mode::Walk}, {"Drive", Mode::Drive}, {"Fly", Mode::Fly}});
    r.record<Info>("Info").field("marker", &Info::marker).field("text", &Info::text);
    r.component<Holder>("Holder")
        .field("count", &Holder::count)
        .field("big", &Holder::big)
        .field("speed", &Holder::speed)
        .field("flag", &Holder::flag)
        .field("name", &Holder::name)
        .field("where", &Holder::where)
        .field("tint", &Holder::tint)
        .field("mode", &Holder::mode)
        .field("target", &Holder::target)
        .field("cam", &Holder::cam)
        .field("infos", &Holder::infos)
        .field("many", &Holder::many);
    r.component<Ticker>("Ticker");
}

// An engine of the loader's test types.
EngineConfig loader_config(EngineConfig config = {}) {
    // Replaces the list of types but keeps the rest of the config, so callers can pass a content
    // folder through. The core types have to be listed too, since the scenes use Camera and others
    // beside the test types.
    config.types = {register_core_types, register_loader_types};
    return config;
}

// Builds the base fixture's engine with the test types, so the inherited load, find and error_of
// understand Holder. Tests that create another Engine must give it these types themselves if their
// scenes need them.
class LoaderTest : public test::EngineTest {
  protected:
    LoaderTest() : EngineTest(loader_config()) {}
};

TEST_F(LoaderTest, FillsEveryKindOfField) {
    load(R"({"objects": [
        {"id": "cam", "name": "Cam", "components": [{"type": "Camera", "far_clip": 2500}]},
        {"id": "m1", "name": "M1", "layer": 4, "position": [1, 2, 3], "euler": [0, -10, 0]},
        {"id": "h", "name": "H", "components": [{"type": "Holder", "enabled": false,
            "count": -3, "speed": 2.5, "flag": true, "name": "现在去坐在车里", "where": [1, 2, 3],
            "tint": [1, 0.9215686, 0.01568628], "mode": "Fly", "target": "m1", "cam": "cam:Camera",
            "infos": [{"marker": "m1", "text": "a"}, {"marker": null, "text": ""}],
            "many": ["m1", "cam"]}]}
    ]})");
    // The component is disabled in the scene, and its fields must be filled all the same.
    auto* h = find("H").get_component<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->enabled());
    EXPECT_EQ(h->count, -3);
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->name, "现在去坐在车里");
    EXPECT_EQ(h->mode, Mode::Fly);
    EXPECT_FLOAT_EQ(h->tint.g, 0.9215686f);
    // The scene gives three numbers for the tint, so alpha stays at 1.
    EXPECT_FLOAT_EQ(h->tint.a, 1.0f);
    EXPECT_EQ(h->target.get(), &find("M1"));
    // "cam:Camera" names an object and then the component on it, so the reference leads to the
    // component itself.
    EXPECT_EQ(h->cam.get(), find("Cam").get_component<Camera>());
    ASSERT_EQ(h->infos.size(), 2u);
    EXPECT_EQ(h->infos[0].marker.get(), &find("M1"));
    // A null in the file is a valid empty reference, unlike an unknown id, which is an error.
    EXPECT_FALSE(h->infos[1].marker);
    EXPECT_EQ(h->many.size(), 2u);
    EXPECT_EQ(find("M1").layer(), 4);
    // The file says -10; angles read back run from 0 to 360, so it comes out as 350.
    EXPECT_NEAR(find("M1").transform().euler_angles().y, 350, 1e-3);
    EXPECT_EQ(enum_name(engine().registry(), Mode::Drive), "Drive");
}

TEST_F(LoaderTest, ErrorsNameFileObjectAndField) {
    struct Case {
        // The objects and the expected text are matched by substring, so a case may leave out the
        // file name or the end of a long message.
        const char* json;
        const char* expected;
    };
    // The path in a message grows from the outside in: file, object id with its name in brackets
    // if it has one, then component and field. A list adds its index, so a fault in the second
    // element reads infos[1].marker.
    const Case cases[] = {
        {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Nope"}]}]})",
         "Broken.json: object 'a' (A): unknown component type 'Nope'"},
        {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Holder", "cont": 1}]}]})",
         "Broken.json: object 'a' (A), field 'Holder.cont': unknown field of Holder"},
        {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Holder", "count": "3"}]}]})",
         "Broken.json: object 'a' (A), field 'Holder.count': expected an integer"},
        {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Holder", "count": 1.5}]}]})",
         "Broken.json: object 'a' (A), field 'Holder.count': expected an integer"},
        {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Holder", "target": "ghost"}]}]})",
         "Broken.json: object 'a' (A), field 'Holder.target': dangling reference 'ghost': no "
         "object "
         "with that id"},
        {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Holder",
              "infos": [{"text": "x"}, {"marker": "ghost"}]}]}]})",
         "Broken.json: object 'a' (A), field 'Holder.infos[1].marker': dangling reference 'ghost'"},
        {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Holder", "cam": "a"}]}]})",
         "Broken.json: object 'a' (A), field 'Holder.cam': reference 'a' names an object without a "
         "matching component"},
        {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Holder", "mode": "Swim"}]}]})",
         "field 'Holder.mode': 'Swim' is not a member of Mode"},
        {R"({"objects": [{"id": "a", "parent": "b"}]})",
         "Broken.json: object 'a', field 'parent': dangling reference 'b'"},
        {R"({"objects": [{"id": "a"}, {"id": "a"}]})", "object 'a', field 'id': duplicate id"},
        {R"({"objects": [{"id": "a", "layer": 40}]})", "field 'layer': layer must lie in 0..31"},
        {R"({"objects": [{"id": "a", "colour": 1}]})", "field 'colour': unknown object key"},
        {R"({"objects": [{"id": "a", "position": [1, 2]}]})",
         "field 'position': expected [x, y, z]"},
        {R"({"objects": 3})", "Broken.json: expected an object with an \"objects\" array"},
        {R"({"objects": [})", "Broken.json: not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_THAT(error_of(c.json), ::testing::HasSubstr(c.expected));
    }
}

// Faults the JSON library lets through or reports in its own way: each must become a load
// error naming the file, never an exception of another kind, a crash or a wrapped value.
TEST_F(LoaderTest, RefusesNumbersAndDocumentsOutOfBounds) {
    // Gives this many arrays inside one another. The scene's outer object counts as a level too:
    // with a limit of 256, nested(256) makes 257 and is refused, while nested(255) makes exactly
    // 256 and loads.
    auto nested = [](int levels) {
        return std::string(static_cast<size_t>(levels), '[') +
               std::string(static_cast<size_t>(levels), ']');
    };
    // Wraps one or more fields in a scene with a single Holder, so a case shows just the value in
    // question.
    auto holder = [](const std::string& fields) {
        return R"({"objects": [{"id": "a", "components": [{"type": "Holder", )" + fields + "}]}]}";
    };
    struct Case {
        // A std::string and not a C string, because two cases hold a NUL byte in the middle and a
        // C string would end there.
        std::string json;
        const char* expected;
    };
    // Integers fail in two ways. 9223372036854775808 fits the library's unsigned kind, so it is an
    // integer that is too large for the field; -9223372036854775809 fits no integer kind and is
    // read as a floating-point number, hence "expected an integer". The first NUL is at offset 15
    // because the document before it is 15 characters long.
    const Case cases[] = {
        {R"({"objects": [{"id": "a", "position": [1e309, 0, 0]}]})",
         "Broken.json: not valid JSON: [json.exception.out_of_range.406] number overflow"},
        {R"({"objects": [], "comment": 1e400})", "Broken.json: not valid JSON"},
        {R"({"objects": [], "comment": -1e400})", "number overflow"},
        {std::string(R"({"objects": []})") + '\0' + "junk",
         "Broken.json: not valid JSON: a NUL byte at offset 15"},
        {std::string(R"({"objects": [{"id": "a", "name": "x)") + '\0' + R"("}]})",
         "a NUL byte at offset 35"},
        {R"({"objects": []} {"objects": []})", "Broken.json: not valid JSON"},
        {R"({"objects": [], "comment": )" + nested(kMaxSceneDepth) + "}",
         "Broken.json: not valid JSON: nested deeper than 256 levels"},
        // Deep enough to overflow the stack of anything that walks it recursively.
        {R"({"objects": [{"id": "b", "components": [{"type": "Button", "on_click": [)"
         R"({"target": "b", "op": "play", "arg": )" +
             nested(90000) + "}]}]}]}",
         "nested deeper than 256 levels"},
        {holder(R"("count": 18446744073709551615)"),
         "object 'a', field 'Holder.count': integer out of range"},
        {holder(R"("count": 2147483648)"), "field 'Holder.count': integer out of range"},
        {holder(R"("big": 18446744073709551615)"), "field 'Holder.big': integer out of range"},
        {holder(R"("big": 9223372036854775808)"), "field 'Holder.big': integer out of range"},
        {holder(R"("big": -9223372036854775809)"), "field 'Holder.big': expected an integer"},
        {holder(R"("mode": 18446744073709551615)"), "field 'Holder.mode': integer out of range"},
        {holder(R"("speed": 1e39)"), "field 'Holder.speed': number out of range"},
        {holder(R"("where": [0, -3.5e38, 0])"), "field 'Holder.where': number out of range"},
        {R"({"objects": [{"id": "a", "layer": 18446744073709551615}]})",
         "field 'layer': integer out of range"},
        {R"({"objects": [{"id": "a", "scale": [1, 1, 1e300]}]})",
         "field 'scale': number out of range"},
    };
    for (const auto& c : cases) {
        // One case holds 180000 brackets, so the trace shows just the first 120 characters.
        SCOPED_TRACE(c.json.substr(0, 120));
        EXPECT_THAT(error_of(c.json), ::testing::HasSubstr(c.expected));
    }
    // The limits themselves still load.
    load(R"({"objects": [], "comment": )" + nested(kMaxSceneDepth - 1) + "}");
    // The largest 64-bit and the smallest 32-bit integer, and a float just under the largest
    // finite one. A check that is off by one at the edge would refuse them.
    load(holder(R"("big": 9223372036854775807, "count": -2147483648, "speed": 3.4e38)"));
    auto* h = find("").get_component<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->big, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(h->count, std::numeric_limits<int>::min());
    EXPECT_FLOAT_EQ(h->speed, 3.4e38f);
}

// Two faults in one component must both be in the message, so a scene can be mended in one go and
// not one error at a time.
TEST_F(LoaderTest, EveryProblemIsReportedAndTheRunningSceneStays) {
    load(R"({"objects": [{"id": "keep", "name": "Running"}]})", "Good");
    const std::string e = error_of(R"({"objects": [
        {"id": "a", "components": [{"type": "Holder", "count": true, "speed": "fast"}]}]})");
    EXPECT_THAT(e, ::testing::HasSubstr("Holder.count': expected an integer"));
    EXPECT_THAT(e, ::testing::HasSubstr("Holder.speed': expected a number"));
    // Name and object are both checked: a failed load may neither rename the running scene nor
    // empty it.
    EXPECT_EQ(scene().name(), "Good");
    EXPECT_NE(scene().find("Running"), nullptr);
    EXPECT_EQ(scene().find("a", true), nullptr);
}

TEST_F(LoaderTest, BuildListLoadsByNameAndPosition) {
    const std::string dir = ::testing::TempDir() + "/build_list_content";
    std::filesystem::create_directories(dir + "/scenes");
    std::ofstream(dir + "/build.json") << R"({"scenes": [
        {"name": "Boot", "file": "scenes/boot.json"}, {"name": "Menu", "file": "scenes/menu.json"}]})";
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // before the engine reads it.
    std::ofstream(dir + "/scenes/boot.json") << R"({"objects": [{"id": "a", "name": "InBoot"}]})";
    std::ofstream(dir + "/scenes/menu.json") << R"({"objects": [{"id": "b", "name": "InMenu"}]})";
    Engine e({dir});
    // The list has to be in place before the first load, since names and positions are looked up
    // in it. A scene's build index is its position here: Boot is 0 and Menu is 1.
    e.build_list() = BuildList::load(dir);
    e.load_scene_now(0);
    EXPECT_EQ(e.scene().name(), "Boot");
    EXPECT_EQ(e.scene().build_index(), 0);
    e.load_scene_now("Menu");
    EXPECT_EQ(e.scene().build_index(), 1);
    EXPECT_NE(e.scene().find("InMenu"), nullptr);
    // Loading at once reports a failure by throwing. The loads that wait for the frame are tested
    // below, and they log the failure instead.
    EXPECT_THROW(e.load_scene_now("NoSuchScene"), SceneError);
    EXPECT_THROW(e.load_scene_now(999), SceneError);
    // The first list has an entry without a file. The second has a number too large for a double,
    // which the JSON library reports with an exception of its own, and that must reach the caller
    // as a SceneError.
    for (const char* broken : {R"({"scenes": [{"name": "Boot"}]})",
                               R"({"scenes": [{"name": "Boot", "file": 1e400}]})"}) {
        std::ofstream(dir + "/build.json") << broken;
        EXPECT_THROW(BuildList::load(dir), SceneError) << broken;
    }
}

TEST_F(LoaderTest, AsyncLoadCompletesOverAFewFrames) {
    const std::string dir = ::testing::TempDir() + "/async_content";
    std::filesystem::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes/a.json") << R"({"objects": [{"id": "a", "name": "InA"}]})";
    std::ofstream(dir + "/scenes/b.json") << R"({"objects": [{"id": "b", "name": "InB"}]})";
    Engine e({dir});
    e.build_list().add("A", "scenes/a.json");
    e.build_list().add("B", "scenes/b.json");
    e.load_scene_now("A");
    // Position 1 is B, the second entry added. The call returns a handle while A is still the
    // running scene.
    auto handle = e.load_scene_async(1);
    std::vector<float> progress;
    // Ten steps is a limit, so a load that never finishes fails the check below instead of hanging
    // the test.
    for (int i = 0; i < 10 && !handle->done(); ++i) {
        e.step(1.0f / 60);
        progress.push_back(handle->progress());
    }
    ASSERT_TRUE(handle->done());
    // At least two steps: the load must not happen within a single frame.
    EXPECT_GE(progress.size(), 2u);
    // A progress bar reads these values, so they may not go back. The first must be below 1 and
    // the last, taken when the load is done, must be 1.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LT(progress.front(), 1.0f);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(e.scene().name(), "B");
    EXPECT_EQ(e.scene().build_index(), 1);
    EXPECT_NE(e.scene().find("InB"), nullptr);
    // The second argument extends the search to inactive objects, so nothing of A may be left in
    // any state.
    EXPECT_EQ(e.scene().find("InA", true), nullptr);
    // A plain load replaces the scene at the end of the frame it was asked in.
    e.load_scene("A");
    // Straight after the request the old scene must still be there, so code later in the same
    // frame can go on using its objects.
    EXPECT_EQ(e.scene().name(), "B");
    e.step(1.0f / 60);
    EXPECT_EQ(e.scene().name(), "A");
}

TEST_F(LoaderTest, AFailedLoadAtRunTimeKeepsTheRunningScene) {
    const std::string dir = ::testing::TempDir() + "/failed_load_content";
    std::filesystem::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes/old.json")
        << R"({"objects": [{"id": "t", "name": "T", "components": [{"type": "Ticker"}]}]})";
    // A good object stands before the bad one. If the loader put objects into the scene as it read
    // them, "Fine" would turn up in it.
    std::ofstream(dir + "/scenes/broken.json") << R"({"objects": [
        {"id": "ok", "name": "Fine"},
        {"id": "h", "name": "H", "components": [{"type": "Holder", "count": "many"}]}]})";
    struct Case {
        // A scene is asked for by name or by build position; the variant lets one table cover
        // both.
        std::variant<std::string, int> scene;
        std::string logged;  // part of the one error line
    };
    // Position 2 is Broken, the third entry added below, so it must log the same as the name does.
    // Missing is in the list but has no file, while Nowhere and 42 are not in the list at all.
    const std::vector<Case> cases = {
        {"Broken", dir + "/scenes/broken.json: object 'h' (H), field 'Holder.count'"},
        {2, dir + "/scenes/broken.json: object 'h' (H), field 'Holder.count'"},
        {"Missing", dir + "/scenes/missing.json: cannot open scene 'Missing'"},
        {"Nowhere", "scene 'Nowhere' is not in the build list"},
        {42, "no scene at build position 42"},
    };
    for (const Case& c : cases) {
        for (const bool async : {false, true}) {
            const std::string what = std::holds_alternative<int>(c.scene)
                                         ? std::to_string(std::get<int>(c.scene))
                                         : std::get<std::string>(c.scene);
            SCOPED_TRACE(what + (async ? ", asynchronous" : ", plain"));
            // A fresh engine for each pass, so that a load left over from one case cannot affect
            // the next and the frame count starts at 0.
            Engine e(loader_config({dir}));
            e.build_list().add("Old", "scenes/old.json");
            e.build_list().add("Missing", "scenes/missing.json");
            e.build_list().add("Broken", "scenes/broken.json");
            e.load_scene_now("Old");
            // Drops what the first load may have logged, so the count below covers the failed load
            // alone.
            log().clear();
            std::shared_ptr<AsyncLoad> handle;
            // The generic lambda is built once for text and once for int, and so calls the
            // matching overload of the load function.
            std::visit(
                [&](const auto& target) {
                    if (async) {
                        handle = e.load_scene_async(target);
                    } else {
                        e.load_scene(target);
                    }
                },
                c.scene);
            // Enough frames for an asynchronous load to reach its end. The failure must not throw
            // out of the frame loop.
            e.run_frames(10, 1.0f / 60);
            EXPECT_EQ(e.scene().name(), "Old");
            EXPECT_EQ(e.scene().find("Fine", true), nullptr);
            const SceneObject* ticker = e.scene().find("T");
            ASSERT_NE(ticker, nullptr);
            // One count for each of the ten frames: the old scene missed none while the load was
            // tried and given up.
            EXPECT_EQ(ticker->get_component<Ticker>()->frames, 10) << "the old scene runs on";
            // Exactly one line: a failure must not be logged again on later frames.
            ASSERT_EQ(log().entries().size(), 1U);
            EXPECT_EQ(log().entries()[0].level, LogLevel::error);
            EXPECT_THAT(log().entries()[0].text, ::testing::HasSubstr(c.logged));
            if (async) {
                EXPECT_TRUE(handle->failed());
                // A failed load does not become done, so code that waits on done() alone would
                // wait for ever and has to ask failed() as well.
                EXPECT_FALSE(handle->done());
            }
            // Nothing may stay pending, or the engine would look busy with a load that is already
            // over.
            EXPECT_FALSE(e.scene_load_pending());
        }
    }
}

// Image and Slider keep their values in range, and a scene must not get round that by writing the
// field directly. The values are read through the same getters the game uses.
TEST_F(LoaderTest, CheckedFieldsGetTheSameClampingFromAScene) {
    struct Case {
        const char* component;  // one component of an object "o", as JSON
        std::function<float(SceneObject&)> read;
        float expected;
    };
    auto fill = [](SceneObject& o) { return o.get_component<Image>()->fill(); };
    auto value = [](SceneObject& o) { return o.get_component<Slider>()->value(); };
    // The slider gives 3 for value 5 with a maximum of 3 in either order of keys, so the result
    // may not depend on which key is applied first. 2.6 with whole numbers rounds to 3, and 0.5
    // below a minimum of 2 is raised to 2.
    const std::vector<Case> cases = {
        {R"({"type": "Image", "fill": 2})", fill, 1},
        {R"({"type": "Image", "fill": -0.5})", fill, 0},
        {R"({"type": "Image", "fill": 0.25})", fill, 0.25f},
        {R"({"type": "Slider", "value": 5, "max_value": 3})", value, 3},
        {R"({"type": "Slider", "max_value": 3, "value": 5})", value, 3},
        {R"({"type": "Slider", "value": -2, "min_value": -1, "max_value": 1})", value, -1},
        {R"({"type": "Slider", "value": 2.6, "max_value": 10, "whole_numbers": true})", value, 3},
        {R"({"type": "Slider", "value": 0.5, "min_value": 2, "max_value": 4})", value, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        load(std::string(R"({"objects": [{"id": "o", "name": "O", "components": [)") + c.component +
             "]}]}");
        EXPECT_FLOAT_EQ(c.read(find("O")), c.expected);
    }
    // A value of the wrong kind is an error, and never reaches the setter.
    EXPECT_THAT(error_of(R"({"objects": [{"id": "o", "name": "O", "components": [
        {"type": "Image", "fill": "full"}]}]})"),
                ::testing::HasSubstr("field 'Image.fill'"));
}

// Values of the right kind that no scene can mean: a font size that draws nothing, a rect too
// far out to be seen whose sums turn infinite, a scale that makes the object's inverse blow up,
// a camera whose clip planes or angle give no picture. Each an error naming its field; the
// bounds themselves load.
TEST_F(LoaderTest, RefusesValuesNoSceneMeans) {
    // Two wrappers keep the cases short: this one puts a component on object "a", the next one
    // puts keys on the object itself.
    auto with = [](const std::string& component) {
        return R"({"objects": [{"id": "a", "components": [)" + component + "]}]}";
    };
    auto object = [](const std::string& keys) {
        return R"({"objects": [{"id": "a", )" + keys + "}]}";
    };
    struct Case {
        std::string json;
        const char* expected;
    };
    // Scale is judged by its size without the sign: -1e-9 is too small, while the -1 further down
    // loads as a mirror. The camera's clip planes are checked as a pair, and a plane left out
    // takes its default, so a far clip of 0.1 fails against a near clip of 0.3.
    const Case cases[] = {
        {with(R"({"type": "Text", "font_size": -12})"),
         "Broken.json: object 'a', field 'Text.font_size': a font size must be at least 1"},
        {with(R"({"type": "Button", "font_size": 0})"),
         "field 'Button.font_size': a font size must be at least 1"},
        {with(R"({"type": "Text", "rect": {"offset": [3e38, 0]}})"),
         "object 'a', field 'Text.rect.offset': must lie within 100000 on each axis"},
        {with(R"({"type": "Image", "rect": {"size": [200, 3e38]}})"),
         "field 'Image.rect.size': must lie within 100000 on each axis"},
        {with(R"({"type": "Widget", "rect": {"anchor": [0.5, -1e6]}})"),
         "field 'Widget.rect.anchor': must lie within 100000"},
        {with(R"({"type": "Button", "rect": {"size": [-40, 20]}})"),
         "field 'Button.rect.size': a width or height below 0"},
        {object(R"("scale": [1, 0, 1])"),
         "object 'a', field 'scale': a scale must lie between 1e-06 and 1e+06 on each axis"},
        {object(R"("scale": [0, 0, 0])"), "field 'scale': a scale must lie between"},
        {object(R"("scale": [1, 1, -1e-9])"), "field 'scale': a scale must lie between"},
        {object(R"("scale": [3e38, 1, 1])"), "field 'scale': a scale must lie between"},
        {object(R"("position": [0, -3e38, 0])"),
         "field 'position': a position must lie within 1e+07 of the origin on each axis"},
        {with(R"({"type": "Camera", "near_clip": 10, "far_clip": 5})"),
         "object 'a', field 'Camera.far_clip': must lie beyond the near clip (10)"},
        {with(R"({"type": "Camera", "near_clip": 100, "far_clip": 100})"),
         "field 'Camera.far_clip': must lie beyond the near clip (100)"},
        {with(R"({"type": "Camera", "far_clip": 0.1})"),
         "field 'Camera.far_clip': must lie beyond the near clip (0.3)"},
        {with(R"({"type": "Camera", "near_clip": 0})"),
         "field 'Camera.near_clip': must be above 0"},
        {with(R"({"type": "Camera", "near_clip": -1, "far_clip": 10})"),
         "field 'Camera.near_clip': must be above 0"},
        {with(R"({"type": "Camera", "field_of_view": 0})"),
         "field 'Camera.field_of_view': must lie between 0 and 180 degrees"},
        {with(R"({"type": "Camera", "field_of_view": 180})"), "field 'Camera.field_of_view'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // None of these may be clamped without a word; each has to fail and name the field.
        EXPECT_THAT(error_of(c.json), ::testing::HasSubstr(c.expected));
    }
    // The bounds, a mirror and an empty rect load.
    load(R"({"objects": [{"id": "a", "name": "A", "scale": [-1, 1e-6, 1e6],
        "position": [1e7, -1e7, 0], "components": [
        {"type": "Text", "font_size": 1, "rect": {"anchor": [-1e5, 1e5], "offset": [1e5, -1e5],
         "size": [0, 0]}},
        {"type": "Camera", "field_of_view": 179, "near_clip": 0.01, "far_clip": 0.02}]}]})");
    // The smallest font size allowed, read back unchanged.
    EXPECT_EQ(find("A").get_component<Text>()->font_size, 1);
    EXPECT_FLOAT_EQ(find("A").get_component<Camera>()->far_clip, 0.02f);
}

// Registered just in the test's own registry below, so the fixture's engine does not know the
// type.
class OnlyHere : public Component {
  public:
    int count = 0;
    Mode mode = Mode::Walk;
};

TEST_F(LoaderTest, AnEngineGoesByItsOwnRegistry) {
    // The config keeps a pointer to this registry, so it has to outlive the engine. Being declared
    // first, it is destroyed after it.
    Registry own;
    register_core_types(own);
    // The same enum as in the loader's types, but without Drive: each registry has its own table
    // of names for a type.
    own.enumeration<Mode>("Mode", {{"Walk", Mode::Walk}, {"Fly", Mode::Fly}});
    own.component<OnlyHere>("OnlyHere")
        .field("count", &OnlyHere::count)
        .field("mode", &OnlyHere::mode);
    const std::string scene = R"({"objects": [{"id": "a", "name": "A", "components": [
        {"type": "OnlyHere", "count": 3, "mode": "Fly"}]}]})";
    EngineConfig config;
    config.registry = &own;
    Engine mine(config);
    // Loads from text under a given name, so no content folder or build list is needed.
    mine.load_scene_text("Mine", scene);
    const auto* here = mine.scene().find("A")->get_component<OnlyHere>();
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(here->count, 3);
    EXPECT_EQ(here->mode, Mode::Fly);
    // Copies and their type names go by it too.
    SceneObject& copy = mine.scene().instantiate(*mine.scene().find("A"));
    // A copy is made from the registered fields, so a count of 0 here would mean the copy looked
    // in another registry.
    EXPECT_EQ(copy.get_component<OnlyHere>()->count, 3);
    EXPECT_EQ(copy.get_component<OnlyHere>()->type_name(), "OnlyHere");
    // Another engine's table never heard of the type.
    EXPECT_THAT(error_of(scene), ::testing::HasSubstr("unknown component type 'OnlyHere'"));
}

// ---------------------------------------------------------------- prefabs

// Scenes placing the prefabs of tests/platform/core/data/prefab_content.
class PrefabTest : public LoaderTest {
  protected:
    // The engine gets the folder of test prefabs as its content folder, and prefab paths in the
    // scenes are relative to that folder.
    PrefabTest()
        : content_(loader_config(
              {std::string(TE_TEST_SOURCE_DIR) + "/tests/platform/core/data/prefab_content"})) {}
    void load_here(const std::string& json) {
        // The third argument is the path the text is said to come from. Errors begin with it, and
        // it takes part in the search for cycles, so a scene that names scenes/test.json as a
        // prefab is refused although the text was never read from a file.
        content_.load_scene_text("Test", json, "scenes/test.json");
    }
    // Returns the message of a refused load, or an empty text if it loaded. Just SceneError is
    // caught; an exception of another kind escapes and fails the test.
    std::string error_here(const std::string& json) {
        try {
            load_here(json);
        } catch (const SceneError& e) {
            return e.what();
        }
        return "";
    }
    // Searches inactive objects too, which Car2 needs. It throws if nothing is found, so a missing
    // object ends the test with its name instead of a null dereference.
    SceneObject& named(const std::string& name) {
        SceneObject* o = content_.scene().find(name, true);
        if (!o) throw std::runtime_error("no object named " + name);
        return *o;
    }
    // Looks among direct children only and returns null if there is none. Both cars have a Seat
    // and a Wheel, so a search of the whole scene by name could not tell them apart.
    static SceneObject* child(const SceneObject& o, const std::string& name) {
        for (SceneObject* c : o.children())
            if (c->name() == name) return c;
        return nullptr;
    }
    // Apart from the base fixture's engine: the inherited scene(), find() and load() work on that
    // other one, so prefab tests go through content_, load_here and named.
    Engine content_;
};

// Two instances of one prefab (itself placing another) get objects and ids of their own;
// overrides from the scene win over the prefab's own, resolve in the scene's ids, may empty a
// list of references the prefab filled, and add components the scene then refers to.
TEST_F(PrefabTest, InstancesAreSeparateAndOverridesWin) {
    // Overrides are keyed by the ids inside the prefab: "body" is its root, and "wheel/hub" an
    // object of the prefab it places in turn. From the scene, the root goes by the entry's own id
    // and the rest by paths below it, as in "car1" and "car2/seat". Here car1 moves its seat and
    // adds a camera to it, while car2 changes component fields and renames the hub.
    load_here(R"({"objects": [
        {"id": "marker", "name": "Marker"},
        {"id": "car1", "prefab": "prefabs/car.json", "name": "Car1", "position": [10, 0, 0],
         "overrides": {"seat": {"position": [0, 2, 0], "add_components": [{"type": "Camera"}]}}},
        {"id": "car2", "prefab": "prefabs/car.json", "name": "Car2", "tag": "Car2", "active": false,
         "overrides": {
             "body": {"components": [{"type": "Holder", "target": "marker", "infos": [],
                                      "many": ["car2/seat"]}]},
             "wheel": {"components": [{"type": "Holder", "count": 9}]},
             "wheel/hub": {"name": "Hub2"}}},
        {"id": "rider", "name": "Rider", "parent": "car1/seat",
         "components": [{"type": "Holder", "target": "car2/wheel/hub", "cam": "car1/seat:Camera",
                         "many": ["car1", "car2/seat", "car1/wheel"]}]}
    ]})");
    SceneObject& car1 = named("Car1");
    SceneObject& car2 = named("Car2");
    EXPECT_EQ(content_.scene().find("Body", true), nullptr)
        << "the entry's name replaces the root's";
    // Car1 gives no tag and keeps the prefab's, while Car2 replaces it. In the same way, Car1
    // gives a position and Car2 keeps the prefab's.
    EXPECT_EQ(car1.tag(), "Car");
    EXPECT_EQ(car2.tag(), "Car2");
    EXPECT_TRUE(car1.active_self());
    EXPECT_FALSE(car2.active_self());
    EXPECT_EQ(car1.transform().local_position(), Vec3(10, 0, 0));
    EXPECT_EQ(car2.transform().local_position(), Vec3(0, 0.5f, 0));

    SceneObject* seat1 = child(car1, "Seat");
    SceneObject* seat2 = child(car2, "Seat");
    SceneObject* wheel1 = child(car1, "Wheel");
    SceneObject* wheel2 = child(car2, "Wheel");
    ASSERT_TRUE(seat1 && seat2 && wheel1 && wheel2);
    SceneObject* hub1 = child(*wheel1, "Hub");
    SceneObject* hub2 = child(*wheel2, "Hub2");
    ASSERT_TRUE(hub1 && hub2);
    EXPECT_EQ(seat1->transform().local_position(), Vec3(0, 2, 0));
    EXPECT_EQ(seat2->transform().local_position(), Vec3(0, 1, 0));
    // The camera was added to the other car's seat, so finding one here would mean the two
    // instances share data.
    EXPECT_EQ(seat2->get_component<Camera>(), nullptr);

    auto* h1 = car1.get_component<Holder>();
    auto* h2 = car2.get_component<Holder>();
    ASSERT_TRUE(h1 && h2);
    EXPECT_EQ(car2.components().size(), 1u) << "an override merges, it adds nothing";
    // The prefab's own reference to its seat leads to the seat of the same car, not to that of the
    // first or last instance made.
    EXPECT_EQ(h1->target.get(), seat1);
    ASSERT_EQ(h1->infos.size(), 1u);
    EXPECT_EQ(h1->infos[0].marker.get(), seat1);
    EXPECT_EQ(h1->many,
              (std::vector<Ref<SceneObject>>{Ref<SceneObject>(seat1), Ref<SceneObject>(hub1)}));
    EXPECT_EQ(h2->target.get(), &named("Marker"));
    // An empty list in an override replaces the prefab's list. If it were taken as "nothing
    // given", the prefab's one entry would still be here.
    EXPECT_TRUE(h2->infos.empty());
    EXPECT_EQ(h2->many, (std::vector<Ref<SceneObject>>{Ref<SceneObject>(seat2)}));
    EXPECT_EQ(h2->count, 1) << "fields the override leaves alone keep the prefab's value";
    EXPECT_EQ(h2->name, "body");

    auto* w1 = wheel1->get_component<Holder>();
    auto* w2 = wheel2->get_component<Holder>();
    ASSERT_TRUE(w1 && w2);
    // The count passes through layers: the car prefab sets 8 on the wheel it places, and the
    // scene's 9 for car2 comes on top. The outermost value wins, and car1 keeps 8.
    EXPECT_EQ(w1->count, 8) << "the car prefab's own override of its wheel";
    EXPECT_EQ(w2->count, 9) << "the scene's override over the car's";
    EXPECT_EQ(w1->target.get(), hub1);
    // The hub was renamed by an override, and the reference still finds it, because references go
    // by id and not by name.
    EXPECT_EQ(w2->target.get(), hub2);

    SceneObject& rider = named("Rider");
    // The parent is an object inside an instance, given by its path, so the rider hangs below the
    // prefab's seat and not below the car's root.
    EXPECT_EQ(rider.parent(), seat1);
    auto* r = rider.get_component<Holder>();
    EXPECT_EQ(r->target.get(), hub2);
    // This camera exists through add_components alone, so references must be resolved after the
    // overrides are applied.
    EXPECT_EQ(r->cam.get(), seat1->get_component<Camera>());
    EXPECT_EQ(r->many,
              (std::vector<Ref<SceneObject>>{Ref<SceneObject>(&car1), Ref<SceneObject>(seat2),
                                             Ref<SceneObject>(wheel1)}));
    // The instance's objects sit in the entry's place of the file's order.
    std::vector<std::string> order;
    // Ten objects: the marker, four for each car and the rider. The nested wheel and hub come
    // where the prefab places them, directly after the seat.
    for (const auto& o : content_.scene().objects())
        order.push_back(o->name());
    EXPECT_EQ(order, (std::vector<std::string>{"Marker", "Car1", "Seat", "Wheel", "Hub", "Car2",
                                               "Seat", "Wheel", "Hub2", "Rider"}));
}

TEST_F(PrefabTest, ErrorsNameTheFileObjectAndFieldThroughInstances) {
    struct Case {
        const char* entry;  // one object entry of a scene that also holds {"id": "m"}
        const char* expected;
    };
    // A fault inside a prefab is told level by level, as in scene, object 'c', its prefab, object
    // 'inner', its prefab, object 'b'. A fault in an override is the scene's and is told as a
    // field below "overrides". "seat" is dangling there because an override uses the scene's ids,
    // where the seat is "c/seat". The path with two ".." ends at a real prefab again, but it
    // leaves the content folder on the way and is refused for that.
    const Case cases[] = {
        {R"({"id": "c", "name": "C", "prefab": "prefabs/bad_field.json"})",
         "scenes/test.json: object 'c' (C) (prefab 'prefabs/bad_field.json'): object 'b' (B), "
         "field 'Holder.count': expected an integer"},
        {R"({"id": "c", "prefab": "prefabs/nested_bad.json"})",
         "scenes/test.json: object 'c' (prefab 'prefabs/nested_bad.json'): object 'inner' "
         "(prefab 'prefabs/bad_field.json'): object 'b' (B), field 'Holder.count'"},
        {R"({"id": "c", "prefab": "prefabs/car.json",
             "overrides": {"body": {"components": [{"type": "Holder", "count": "many"}]}}})",
         "scenes/test.json: object 'c', field 'overrides.body.Holder.count': expected an integer"},
        {R"({"id": "c", "prefab": "prefabs/car.json",
             "overrides": {"body": {"components": [{"type": "Holder", "target": "seat"}]}}})",
         "object 'c', field 'overrides.body.Holder.target': dangling reference 'seat'"},
        {R"({"id": "c", "prefab": "prefabs/car.json", "overrides": {"wheel/rim": {"name": "x"}}})",
         "object 'c', field 'overrides.wheel/rim': no object 'wheel/rim' in prefab "
         "'prefabs/car.json'"},
        {R"({"id": "c", "prefab": "prefabs/car.json",
             "overrides": {"seat": {"components": [{"type": "Camera"}]}}})",
         "field 'overrides.seat.Camera': the object has no Camera to override (add one under "
         "\"add_components\")"},
        {R"({"id": "c", "prefab": "prefabs/car.json", "overrides": {"seat": {"add_components": 3}}})",
         "object 'c', field 'overrides.seat.add_components': expected an array"},
        {R"({"id": "c", "prefab": "prefabs/car.json", "overrides": {"seat": {"parent": "m"}}})",
         "object 'c', field 'overrides.seat.parent': unknown override key"},
        {R"({"id": "c", "prefab": "prefabs/dangling.json"})",
         "object 'c' (prefab 'prefabs/dangling.json'): object 'd', field 'Holder.target': "
         "dangling reference 'outside'"},
        {R"({"id": "x", "components": [{"type": "Holder", "target": "m/seat"}]})",
         "object 'x', field 'Holder.target': dangling reference 'm/seat'"},
        {R"({"id": "x", "parent": "c/ghost"}, {"id": "c", "prefab": "prefabs/car.json"})",
         "object 'x', field 'parent': dangling reference 'c/ghost'"},
        {R"({"id": "c", "name": "C", "prefab": "prefabs/missing.json"})",
         "scenes/test.json: object 'c' (C), field 'prefab': cannot open prefab "
         "'prefabs/missing.json'"},
        {R"({"id": "c", "prefab": "/etc/hostname"})",
         "field 'prefab': prefab path '/etc/hostname' must be relative to the content folder"},
        {R"({"id": "c", "prefab": "prefabs/../../prefab_content/prefabs/car.json"})",
         "field 'prefab': prefab path 'prefabs/../../prefab_content/prefabs/car.json' leads "
         "outside the content folder"},
        {R"({"id": "c", "prefab": 3})", "field 'prefab': expected a file path (text)"},
        {R"({"id": "c", "prefab": "prefabs/loop_a.json"})",
         "(prefab 'prefabs/loop_b.json'): object 'a', field 'prefab': prefab cycle: "
         "prefabs/loop_a.json -> prefabs/loop_b.json -> prefabs/loop_a.json"},
        {R"({"id": "c", "prefab": "prefabs/self.json"})",
         "prefab cycle: prefabs/self.json -> prefabs/self.json"},
        {R"({"id": "c", "prefab": "prefabs/fan0.json"})",
         "object 'c', field 'prefab': the instance would take the scene past 1000000 objects"},
        {R"({"id": "c", "prefab": "scenes/test.json"})", "prefab cycle: scenes/test.json -> "},
        {R"({"id": "c", "prefab": "prefabs/not_json.json"})",
         "object 'c', field 'prefab': prefabs/not_json.json: not valid JSON"},
        {R"({"id": "c", "prefab": "prefabs/two_roots.json"})",
         "(prefab 'prefabs/two_roots.json'): object 'b', field 'parent': a prefab has one root "
         "object"},
        {R"({"id": "c", "prefab": "prefabs/empty.json"})",
         "object 'c', field 'prefab': prefab 'prefabs/empty.json' has no root object"},
        {R"({"id": "c", "prefab": "prefabs/car.json", "components": []})",
         "object 'c', field 'components': an instance takes its components from its prefab"},
        {R"({"id": "x", "overrides": {}})",
         "object 'x', field 'overrides': overrides belong to an instance of a prefab"},
        // Values are checked once the overrides are in: a prefab's camera made unusable.
        {R"({"id": "c", "prefab": "prefabs/car.json", "overrides": {"seat": {"add_components":
             [{"type": "Camera", "near_clip": 5000}]}}})",
         "object 'c', field 'overrides.seat.Camera.far_clip': must lie beyond the near clip"},
        {R"({"id": "c", "prefab": "prefabs/car.json", "overrides": {"seat": {"scale": [1, 0, 1]}}})",
         "object 'c', field 'overrides.seat.scale': a scale must lie between"},
        {R"({"id": "x/y"})",
         "object 'x/y', field 'id': '/' is kept for paths into prefab instances"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The extra object "m" is a plain one, so a path such as "m/seat" is tried against
        // something that exists but is not an instance.
        const std::string e =
            error_here(std::string(R"({"objects": [{"id": "m"}, )") + c.entry + "]}");
        EXPECT_THAT(e, ::testing::HasSubstr(c.expected));
        // The engine is shared by the cases and none of them loads, so an object left by one would
        // be seen here at once.
        EXPECT_TRUE(content_.scene().objects().empty()) << "nothing of a broken file is used";
    }
}

}  // namespace
}  // namespace te
