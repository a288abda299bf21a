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
#include <cstdio>
#include <deque>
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
    // A later write that fails ends the recording (failed()).
    bool open(const std::string& path, std::uint64_t seed, const Json& meta);
    const std::string& error() const { return error_; }

    int order() const override { return system_order("InputRecorder"); }
    void input() override;
    void audio() override;
    // Writes the end line with the final frame and state digest; later calls do nothing.
    void finish();

    // A write failed (a full disk): the error is logged and the engine asked to quit.
    bool failed() const { return failed_; }

  private:
    void write(const Json& line);
    void fail(int error_number);
    long stamp() const { return in_update_ ? engine_.time().frame() : next_frame_; }
    Engine& engine_;
    std::string path_;
    std::FILE* out_ = nullptr;
    bool open_ = false;
    bool finished_ = false;
    bool failed_ = false;
    std::string error_;
    bool in_update_ = false;
    long next_frame_ = 1;
    float last_dt_ = -1;
};

// What a recording may hold. A replay streams its events from the file, so its memory stays
// within a few events per frame whatever the file's length.
inline constexpr std::size_t kMaxRecordingSize = std::size_t{256} * 1024 * 1024;
inline constexpr std::size_t kMaxRecordingLine = 4096;  // bytes, the header included
inline constexpr long kMaxRecordingFrame = 10'000'000;  // 46 hours at 60 frames a second
inline constexpr long kMaxEventsPerFrame = 1024;

// A recording read back and checked to its last line: the header, the recorded end and what
// the start of a replay needs to know. The events stay in the file (RecordingReader).
struct Recording {
    std::string path;  // empty: no events
    std::uint64_t seed = 0;
    Json meta = Json::object();
    long end_frame = -1;  // -1: the recording has no end line (the run was cut short)
    std::uint64_t end_digest = 0;
    long events = 0;
    long last_event_frame = 0;  // 0 when there are no events
    std::optional<double> first_dt;
};

// Reads a recording line by line, checking each line strictly: known fields only, each of its
// type and range. Only regular files of at most kMaxRecordingSize bytes are read.
class RecordingReader {
  public:
    RecordingReader();
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // Opens the file and reads its header into `header` (seed, meta). Once per reader; `header`
    // must outlive it, as the end line is read into it too.
    bool open(const std::string& path, Recording& header, std::string& error);
    // The next event; false at the end of the file, with `error` set when a line is unusable.
    // An end line fills `end_frame` and `end_digest` of the header given to open().
    bool next(RecordedEvent& event, std::string& error);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads and checks a whole recording; nullopt and a message naming the file and line when it
// cannot be used (an unknown or older format version included).
std::optional<Recording> read_recording(const std::string& path, std::string& error);

// Plays a recording into the engine in place of the devices: device keys, axes and presses
// are shut out while it runs.
class InputReplayer : public EngineSystem {
  public:
    explicit InputReplayer(Engine& engine) : engine_(engine) {}
    ~InputReplayer() override;
    // Takes over the engine's input from the next frame on.
    void start(Recording recording);

    int order() const override { return system_order("InputReplayer"); }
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
    // Reads events from the file until the window holds every event up to `frame`.
    void read_up_to(long frame);
    void drop_before(long frame);
    void queue_keys(long frame);
    void play(const RecordedEvent& e);
    Engine& engine_;
    Recording rec_;
    Recording reread_;  // what the reader reads into as it goes: it must live as long
    std::unique_ptr<RecordingReader> reader_;
    std::optional<RecordedEvent> ahead_;  // read, not yet in the window
    std::deque<RecordedEvent> window_;    // the events of the current and the next frame
    float dt_ = 1.0f / 60.0f;
    std::vector<std::string> problems_;
};

}  // namespace te
