#pragma once
// Recording and replaying every input the engine reads, frame by frame, so a run can be played
// again headless or windowed and reach the same state bit for bit. The format is in
// docs/recording-format.md.
//
// What counts as input: key events as each frame applies them; axes set from outside the
// frame's update (devices in the input phase, a gamepad, the autopilot between frames), not
// the ones components publish while the frame runs, which a replay recomputes; button
// presses and slider moves made through Ui; host calls as they are delivered; each frame's
// time step; the random seed.
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace te {

inline constexpr int kRecordingVersion = 1;

// A fingerprint of where everything stands: the frame, the scene, every object's active
// flag, tag and exact world position and rotation (their bits, not rounded values).
std::uint64_t state_digest(Engine& engine);

// One input event of a recording.
struct RecordedEvent {
    enum class Kind { dt, key, axis, press, slide, call };
    Kind kind = Kind::dt;
    long frame = 0;     // the frame in which it takes effect
    bool late = false;  // press or slide made during the frame (drawing), not before it
    std::string name;   // key name, axis name, object name, or the host call's object
    std::string op;     // host call's operation
    std::string arg;    // host call's argument
    long index = -1;    // the pressed or moved object's position in the scene's object list
    bool down = false;  // key
    double value = 0;   // dt, axis, slide
};

// Writes the recording while the engine runs. Made before the first frame; `meta` goes into
// the header as it is (the game's start options and progress).
class InputRecorder : public EngineSystem {
  public:
    explicit InputRecorder(Engine& engine) : engine_(engine) {}
    ~InputRecorder() override;
    // Creates the file and writes the header; false with error() when it cannot be written.
    bool open(const std::string& path, std::uint64_t seed, const Json& meta);
    const std::string& error() const { return error_; }

    int order() const override { return 1000; }  // after the devices of each phase
    void input() override;
    void audio() override;
    // Writes the end line with the final frame and state digest; later calls do nothing.
    void finish();

  private:
    void write(const Json& line);
    long stamp() const { return in_update_ ? engine_.time().frame() : next_frame_; }
    Engine& engine_;
    std::ofstream out_;
    bool open_ = false;
    bool finished_ = false;
    std::string error_;
    bool in_update_ = false;
    long next_frame_ = 1;
    float last_dt_ = -1;
};

// A recording read back: the header, every event in frame order and the recorded end.
struct Recording {
    std::uint64_t seed = 0;
    Json meta;
    std::vector<RecordedEvent> events;
    long end_frame = -1;  // -1: the recording has no end line (the run was cut short)
    std::uint64_t end_digest = 0;
};

// Reads a recording; nullopt and a message naming the file and line when it cannot be used
// (an unknown or older format version included).
std::optional<Recording> read_recording(const std::string& path, std::string& error);

// Plays a recording into the engine in place of the devices: device keys, axes and presses
// are shut out while it runs.
class InputReplayer : public EngineSystem {
  public:
    explicit InputReplayer(Engine& engine) : engine_(engine) {}
    ~InputReplayer() override;
    // Takes over the engine's input from the next frame on.
    void start(Recording recording);

    int order() const override { return 1000; }
    void input() override;
    void audio() override;

    // The time step of the next frame, as recorded.
    float next_dt() const { return dt_; }
    // Every frame of the recording has been played.
    bool done() const;
    const Recording& recording() const { return rec_; }
    // Problems met while playing (an object that is not where the recording says).
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    void queue_keys(long frame);
    void play(const RecordedEvent& e);
    Engine& engine_;
    Recording rec_;
    size_t next_ = 0;
    float dt_ = 1.0f / 60.0f;
    std::vector<std::string> problems_;
};

}  // namespace te
