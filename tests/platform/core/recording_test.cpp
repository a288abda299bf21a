// Recording every input of a run and replaying it into a fresh engine.
#include "platform/core/recording.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/core.h"
#include "support/engine_test.h"
#include "support/temp_folder.h"

namespace te {
namespace {

// Moves with the raw axis "Stick" and the W key; publishes a derived axis while the frame
// runs and moves by it too, so a replay that does not recompute derived axes drifts.
class Walker : public Component {
  public:
    float speed = 0;
    std::string heard;
    void on_frame() override {
        Input& in = engine().input();
        const float dt = engine().time().delta();
        Vec3 p = object().transform().position();
        // "Derived" is read here but published at the end of this hook, so a frame moves by the
        // value the frame before it left. When "Stick" becomes 0.73, "Derived" is set to 0.365 in
        // that frame and first moves the object in the next one.
        p.x += in.axis("Stick") * dt * 3.1f + in.axis("Derived") * dt;
        if (in.held(Key::W)) p.z += dt * (1.7f + speed);
        if (in.pressed(Key::Space)) p.y += 0.25f;
        object().transform().set_position(p);
        in.set_axis("Derived", in.axis("Stick") * 0.5f);
    }
    void Boost() { speed += 1.3f; }
    // Replaces the speed where Boost adds to it, so order counts: a press and then a slide to 2.25
    // leaves 2.25, not 3.55.
    void SetSpeed(float v) { speed = v; }
    void Hear(const std::string& s) { heard += s; }
};

// Targets are ids from this text, not object names. The "dynamic" entry hands SetSpeed the
// slider's own value, and the maximum of 5 leaves room for the 2.25 and 4 used below.
const char* kScene = R"({"objects": [
    {"id": "w", "name": "Walker", "components": [{"type": "Walker"}]},
    {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}]},
    {"id": "btn", "name": "Boost", "parent": "canvas",
     "components": [{"type": "Button", "on_click": [{"target": "w", "op": "Boost"}]}]},
    {"id": "sl", "name": "Speed", "parent": "canvas",
     "components": [{"type": "Slider", "max_value": 5,
                     "on_value_changed": [{"target": "w", "op": "SetSpeed", "dynamic": true}]}]}
]})";

void register_walker(Registry& r) {
    r.component<Walker>("Walker")
        .op("Boost", &Walker::Boost)
        .op("SetSpeed", &Walker::SetSpeed)
        .op("Hear", &Walker::Hear);
}

class RecordingTest : public test::EngineTest {
  protected:
    // The replaying engine further down is built with this same list of types; without Walker
    // there the scene text could not be rebuilt.
    RecordingTest() : EngineTest(with_types({register_core_types, register_walker})) {}
    std::string path() const { return dir_.file("run.jsonl"); }
    test::TempFolder dir_;
};

// A run fed between frames with keys, a raw axis, a press, a slide, a host call and changing
// frame steps replays into a fresh engine to the same state, to the last bit.
TEST_F(RecordingTest, ReplayReachesTheRecordedStateBitForBit) {
    // Declared outside the block because they are compared with the replay long after the recorder
    // is finished.
    Vec3 recorded_at;
    std::uint64_t recorded_digest = 0;
    {
        load(kScene);
        auto& rec = engine().system<InputRecorder>();
        // Opened after the scene is loaded and before the first step, so 240 steps give an
        // end_frame of 240. The seed 42 is read back below.
        ASSERT_TRUE(rec.open(path(), 42, Json{{"scene", "Test"}}));
        Input& in = engine().input();
        for (int f = 0; f < 240; ++f) {
            // Inputs for frame f are given before step f. W is thus down for steps 10 to 49, and
            // Space for step 30 alone, which adds one jump of 0.25.
            if (f == 10) in.key_down(Key::W);
            if (f == 50) in.key_up(Key::W);
            // Neither 0.73 nor -0.2 has an exact binary form, so the file must carry enough digits
            // to give the same floats back.
            if (f == 20) in.set_axis("Stick", 0.73f);
            if (f == 90) in.set_axis("Stick", -0.2f);
            if (f == 30) in.key_down(Key::Space);
            if (f == 31) in.key_up(Key::Space);
            if (f == 60) engine().ui().press(find("Boost"));
            if (f == 70) engine().ui().slide(*find("Speed").get_component<Slider>(), 2.25f);
            if (f == 80) engine().post_call("Walker", "Hear", "奖励");
            // 120 steps of 1/60 s and 120 of 1/30 s make 6 s of play. A replay at one fixed step
            // would end elsewhere.
            engine().step(f < 120 ? 1.0f / 60.0f : 1.0f / 30.0f);
        }
        // No step runs between this and state_digest below, so the digest in the file and the one
        // taken here describe the same state.
        rec.finish();
        recorded_at = find("Walker").transform().position();
        recorded_digest = state_digest(engine());
        EXPECT_EQ(find("Walker").get_component<Walker>()->heard, "奖励");
    }
    std::string error;
    auto recording = read_recording(path(), error);
    ASSERT_TRUE(recording) << error;
    EXPECT_EQ(recording->seed, 42u);
    EXPECT_EQ(recording->end_frame, 240);
    EXPECT_EQ(recording->end_digest, recorded_digest);
    {
        RecordingReader reader;
        Recording header;
        ASSERT_TRUE(reader.open(path(), header, error)) << error;
        RecordedEvent e;
        while (reader.next(e, error))
            EXPECT_NE(e.name, "Derived") << "axes published inside a frame are not inputs";
        // next() returns false at the end of the file and on a bad line alike; the empty error
        // shows that it was the end.
        EXPECT_EQ(error, "");
    }

    Engine fresh(with_types({register_core_types, register_walker}));
    fresh.load_scene_text("Test", kScene, "Test.json");
    auto& replay = fresh.system<InputReplayer>();
    replay.start(*recording);
    // The step is asked for anew each frame, because the recorded steps change halfway through.
    while (!replay.done())
        fresh.step(replay.next_dt());
    const Vec3 at = fresh.scene().find("Walker")->transform().position();
    // Compared without tolerance on purpose: a tiny rounding difference already means the replay
    // took another path.
    EXPECT_EQ(at.x, recorded_at.x);
    EXPECT_EQ(at.y, recorded_at.y);
    EXPECT_EQ(at.z, recorded_at.z);
    EXPECT_EQ(state_digest(fresh), recorded_digest);
    EXPECT_EQ(fresh.scene().find("Walker")->get_component<Walker>()->heard, "奖励");
    EXPECT_TRUE(replay.problems().empty());
}

// While a replay runs, devices cannot move the game; the recording alone does.
TEST_F(RecordingTest, AReplayShutsOutTheDevices) {
    load(kScene);
    Recording empty;
    empty.end_frame = 30;
    auto& replay = engine().system<InputReplayer>();
    // The replay has to be running before the inputs below are given, since they are what it must
    // shut out.
    replay.start(empty);
    engine().input().key_down(Key::W);
    engine().input().set_axis("Stick", 1);
    EXPECT_FALSE(engine().ui().press(find("Boost")));
    engine().ui().slide(*find("Speed").get_component<Slider>(), 4);
    frames(30);
    EXPECT_EQ(find("Walker").transform().position(), Vec3(0, 0, 0));
    EXPECT_EQ(find("Walker").get_component<Walker>()->speed, 0);
}

TEST_F(RecordingTest, UnusableFilesAreRefusedWithTheirLine) {
    const std::string header =
        R"({"format":"tycoon-express recording","version":1,"seed":1,"meta":{}})";
    struct Case {
        std::string text;
        // What follows the file's path in the error.
        std::string message;
    };
    const Case cases[] = {
        {R"({"format":"tycoon-express recording","version":0,"seed":1})",
         ":1: made with version 0 of the recording format; this game plays version 1 only"},
        {R"({"format":"something else","version":1,"seed":1})", ":1: not a recording"},
        {header + "\n{\"f\":3,\"key\":\"W\"", ":2: not a recording line"},
        {header + "\n{\"f\":3,\"key\":\"Hyper\",\"down\":true}", ":2: unknown key 'Hyper'"},
        {header + "\n{\"f\":3,\"dt\":0.1}\n{\"f\":2,\"dt\":0.1}", ":3: frames out of order"},
        {header + "\n{\"f\":3,\"dt\":-1}", ":2: a time step outside [0, 1]"},
        {header + "\n{\"f\":3,\"jump\":true}", ":2: unknown event"},
        {"", ": empty, not a recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read. An empty text still leaves a file, unlike the missing one below.
        std::ofstream(path(), std::ios::trunc) << c.text;
        std::string error;
        EXPECT_FALSE(read_recording(path(), error));
        EXPECT_EQ(error, path() + c.message);
    }
    std::string error;
    EXPECT_FALSE(read_recording(dir_.file("missing.jsonl"), error));
    EXPECT_EQ(error, "cannot open the recording " + dir_.file("missing.jsonl"));
}

}  // namespace
}  // namespace te
