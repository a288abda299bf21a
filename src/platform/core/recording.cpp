/*
 * Writes a run's outside input to a text file of one JSON object per line, reads it back strictly,
 * and replays it frame by frame. InputRecorder hooks into the engine and ends the file with a
 * digest of the scene. RecordingReader streams the lines through a fixed buffer, and InputReplayer
 * keeps just the events it needs next. Recorder and replayer share one frame rhythm: input() opens
 * the update and audio() closes it, and what happened between the two is marked late. Steps, keys
 * and axes for a frame are queued before that frame begins.
 */
#include "platform/core/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "platform/core/files.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_loader.h"
#include "platform/core/scene_object.h"
#include "platform/core/ui.h"

namespace te {

namespace {

constexpr const char* kFormatName = "tycoon-express recording";

// clang-format off
constexpr const char* kKeyNames[] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
    "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Space", "Enter", "Escape", "Tab", "Backspace", "LeftShift", "RightShift", "LeftControl",
    "RightControl", "Up", "Down", "Left", "Right"};
// clang-format on
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));

std::optional<Key> key_named(const std::string& name) {
    Key k{};
    if (key_from_name(name, k)) return k;
    return std::nullopt;
}

// Running hash over bytes: each is xored in and then multiplied, so the order of the calls matters
// as well as the data.
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void text(const std::string& s) {
        bytes(s.data(), s.size());
        // The closing zero byte marks where a text ends; without it "ab" then "c" would hash like
        // "a" then "bc".
        bytes("\0", 1);
    }
    template <class T>
    void value(const T& v) {
        // Hashes the bytes as they lie in memory, so T must have no padding; its size and byte
        // order affect the result.
        bytes(&v, sizeof v);
    }
};

// Compares addresses, not names, since several objects may share a name. -1 when the object is not
// in the scene's list.
long index_of(const Scene& scene, const SceneObject& o) {
    const auto& all = scene.objects();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &o) return static_cast<long>(i);
    return -1;
}

}  // namespace

// Sums up the frame number, the scene name and each object's name, tag, active flag, position and
// rotation, in list order. Any change to what is hashed, or to its order, makes the digests in
// existing recordings stop matching.
std::uint64_t state_digest(Engine& engine) {
    Fnv f;
    f.value(engine.time().frame());
    f.text(engine.scene().name());
    for (const auto& o : engine.scene().objects()) {
        if (!o) continue;
        f.text(o->name());
        f.text(o->tag());
        f.value(o->active_self());
        const Vec3 p = o->transform().position();
        const Quat q = o->transform().rotation();
        // Packed into one array of seven floats and hashed by their bits, so even 0 and -0 give
        // different digests.
        const float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        f.bytes(v, sizeof v);
    }
    return f.h;
}

// ------------------------------------------------------------------ recording

bool InputRecorder::open(const std::string& path, std::uint64_t seed, const Json& meta) {
    path_ = path;
    ignore_file_size_signal();
    out_ = std::fopen(path.c_str(), "wb");
    if (!out_) {
        error_ = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    open_ = true;
    // Input that arrives between frames belongs to the frame about to begin: at frame 0 that is
    // frame 1.
    next_frame_ = engine_.time().frame() + 1;
    // The header has to be the first line, so it is written before any hook can add an event.
    write(
        {{"format", kFormatName}, {"version", kRecordingVersion}, {"seed", seed}, {"meta", meta}});
    // A file that takes nothing (a full disk, /dev/full) fails here, not at the end of the run.
    if (!failed_ && std::fflush(out_) != 0) fail(errno);
    if (failed_) {
        finish();
        return false;
    }

    // The hooks below capture this, so the destructor has to clear them before the recorder goes
    // away.
    engine_.input().on_key_applied = [this](Key k, bool down) {
        write({{"f", engine_.time().frame()},
               {"key", kKeyNames[static_cast<size_t>(k)]},
               {"down", down}});
    };
    engine_.input().on_axis_set = [this](const std::string& name, float v) {
        // Axes set during the update are left out: components publish those themselves and will do
        // so again in the replay. Recording them too would feed them in twice.
        if (!in_update_) write({{"f", stamp()}, {"axis", name}, {"v", v}});
    };
    // Notes an object by its position in the scene and its name, so the replay can find it by
    // position and check it by name.
    auto where = [this](SceneObject& o, Json line) {
        line["f"] = stamp();
        // Written only when true, which is why the reader treats "late" as optional.
        if (in_update_) line["late"] = true;
        line["i"] = index_of(engine_.scene(), o);
        line["name"] = o.name();
        write(line);
    };
    engine_.ui().on_press = [where](SceneObject& o) { where(o, {{"press", true}}); };
    engine_.ui().on_slide = [where](SceneObject& o, float v) { where(o, {{"slide", v}}); };
    engine_.on_call_delivered = [this](const std::string& obj, const std::string& op,
                                       const std::string& arg) {
        write({{"f", engine_.time().frame()}, {"call", obj}, {"op", op}, {"arg", arg}});
    };
    return true;
}

InputRecorder::~InputRecorder() {
    // Without a successful fopen no hook was installed and there is nothing to close.
    if (!open_) return;
    finish();
    engine_.input().on_key_applied = nullptr;
    engine_.input().on_axis_set = nullptr;
    engine_.ui().on_press = nullptr;
    engine_.ui().on_slide = nullptr;
    engine_.on_call_delivered = nullptr;
}

// Only the first failure is kept and reported. Setting failed_ makes write() drop every later
// line, so nothing follows a line that may be cut short.
void InputRecorder::fail(int error_number) {
    if (failed_) return;
    failed_ = true;
    error_ = "cannot write the recording " + path_ + ": " + std::strerror(error_number);
    log_error(error_);
    // The run was started to be recorded; going on without its recording helps no one.
    engine_.request_quit();
}

void InputRecorder::write(const Json& line) {
    if (!open_ || finished_ || failed_) return;
    // Invalid UTF-8 in an object name or a host call must not throw in the middle of a frame.
    const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) fail(errno);
}

void InputRecorder::input() {
    // The frame's step, written when it changes.
    const float dt = engine_.time().unscaled_delta();
    // Steps of 0.02, 0.02 and 0.03 give two lines, for the first and third frame, if 0.02 is new
    // to the recorder. The replayer keeps the last step until another line changes it.
    if (dt != last_dt_) {
        write({{"f", engine_.time().frame()}, {"dt", dt}});
        last_dt_ = dt;
    }
    // From here until audio(), presses and slides are marked late and axis changes are ignored.
    in_update_ = true;
}

void InputRecorder::audio() {
    in_update_ = false;
    next_frame_ = engine_.time().frame() + 1;
}

// Runs once; later calls return at the top. After a failed write it adds no end line but still
// closes the file.
void InputRecorder::finish() {
    if (!open_ || finished_) return;
    if (!failed_) {
        std::ostringstream digest;
        digest << std::hex << state_digest(engine_);
        write({{"end", engine_.time().frame()}, {"digest", digest.str()}});
    }
    // Set only after the end line, because write() refuses everything once it is true.
    finished_ = true;
    if (!failed_ && std::fflush(out_) != 0) fail(errno);
    // Closing may write out remaining data, so its result counts too. The file is closed even
    // after a failure.
    if (std::fclose(out_) != 0 && !failed_) fail(errno);
    out_ = nullptr;
}

// ------------------------------------------------------------------ reading

namespace {

bool is_integer(const Json& j) {
    return j.is_number_integer();
}

// A JSON integer within [lo, hi]; 1.5, 1e20 (a double to the parser) and texts are not.
bool whole_in(const Json& j, long lo, long hi, long& out) {
    // The parser stores non-negative integers as unsigned. Comparing before the cast stops 2^64-1
    // from turning into -1 as a long; hi must therefore not be negative.
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(hi)) return false;
        out = static_cast<long>(v);
        return out >= lo;
    }
    if (!j.is_number_integer()) return false;
    // Handles negative numbers: -1 with lo = 0 is refused here.
    const auto v = j.get<std::int64_t>();
    if (v < lo || v > hi) return false;
    out = static_cast<long>(v);
    return true;
}

// A number a float holds (the engine's axes, sliders and steps are floats).
bool float_number(const Json& j, double& out) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    // 1e39 is a finite double but above the largest float, about 3.4e38, so it is refused before
    // anyone casts it.
    return std::isfinite(out) && std::fabs(out) <= std::numeric_limits<float>::max();
}

// 1 to 16 hexadecimal digits, as the recorder writes a 64-bit digest.
bool parse_digest(const Json& j, std::uint64_t& out) {
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    if (s.empty() || s.size() > 16) return false;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
    // The parse must reach the end of the text: "12g" stops at the g and is refused. Sixteen
    // digits fill 64 bits exactly, so the length check rules out overflow.
    return ec == std::errc{} && ptr == s.data() + s.size();
}

std::string frames_limit() {
    return std::to_string(kMaxRecordingFrame);
}

}  // namespace

// Reader state behind RecordingReader: the open file, its buffer, and what the order checks need
// to remember from line to line.
struct RecordingReader::Impl {
    std::string path;
    int fd = -1;
    std::vector<char> buffer = std::vector<char>(std::size_t{64} * 1024);
    // The unread bytes are buffer[begin, end); when the two are equal the buffer is used up.
    size_t begin = 0, end = 0;
    bool eof = false;
    std::size_t total = 0;
    long line_no = 0;
    bool ended = false;  // the end line has been read
    long last_frame = 0;
    long frame_events = 0;  // events read so far in last_frame
    // Borrowed from the caller of open(). It must outlive the reading, because the digest and end
    // frame are stored through it when the end line comes.
    Recording* header = nullptr;

    ~Impl() {
        if (fd >= 0) ::close(fd);
    }

    // Returns false in every case, so a check can report the place and leave in one statement.
    bool fail(std::string& error, const std::string& why) const {
        error = path + ":" + std::to_string(line_no) + ": " + why;
        return false;
    }

    // The next line without its newline; false at the end of the file or on an error.
    bool read_line(std::string& line, std::string& error) {
        line.clear();
        for (;;) {
            const char* from = buffer.data() + begin;
            const char* nl = static_cast<const char*>(std::memchr(from, '\n', end - begin));
            const size_t take = nl ? static_cast<size_t>(nl - from) : end - begin;
            // Checked before appending, so a file without newlines cannot make the line grow past
            // the limit.
            if (line.size() + take > kMaxRecordingLine) {
                ++line_no;
                return fail(error, "a line longer than " + std::to_string(kMaxRecordingLine) +
                                       " bytes; not a recording line");
            }
            line.append(from, take);
            begin += take;
            if (nl) {
                ++begin;
                ++line_no;
                return true;
            }
            if (eof) {
                // A last line without a newline still counts as a line; only an empty rest is the
                // end.
                if (line.empty()) return false;
                ++line_no;
                return true;
            }
            begin = end = 0;
            ssize_t n = 0;
            // A read interrupted by a signal is tried again instead of being reported as an error.
            do {
                n = ::read(fd, buffer.data(), buffer.size());
            } while (n < 0 && errno == EINTR);
            if (n < 0) {
                error = "cannot read the recording " + path + ": " + std::strerror(errno);
                return false;
            }
            if (n == 0) eof = true;
            end = static_cast<size_t>(n);
            total += end;
            // open() checks the size once; counting here also stops a file that grows while it is
            // read.
            if (total > kMaxRecordingSize) {
                error = path + ": more than " + std::to_string(kMaxRecordingSize) +
                        " bytes, larger than any recording";
                return false;
            }
        }
    }

    bool parse(const std::string& text, Json& j, std::string& error) const {
        std::string why;
        // The result goes to j only when it is an object, so the callers can look fields up by
        // name.
        std::optional<Json> parsed = parse_json_text(text, 4, why);
        if (!parsed || !parsed->is_object()) return fail(error, "not a recording line");
        j = std::move(*parsed);
        return true;
    }

    bool read_header(std::string& error) {
        std::string text;
        if (!read_line(text, error)) {
            if (error.empty()) error = path + ": empty, not a recording";
            return false;
        }
        Json j;
        if (!parse(text, j, error)) return false;
        const auto format = j.find("format");
        // The format is checked before the version, so another kind of JSON file is called "not a
        // recording" and not a wrong version.
        if (format == j.end() || *format != kFormatName) return fail(error, "not a recording");
        const auto version = j.find("version");
        // JSON compares numbers by value, so 2.0 would equal 2; is_integer() turns such a version
        // away.
        if (version == j.end() || *version != kRecordingVersion || !is_integer(*version))
            return fail(error, "made with version " +
                                   (version == j.end() ? std::string("(none)") : version->dump()) +
                                   " of the recording format; this game plays version " +
                                   std::to_string(kRecordingVersion) + " only");
        for (const auto& [key, value] : j.items()) {
            if (key == "format" || key == "version") continue;
            if (key == "seed") {
                // Negative numbers, fractions and anything above 2^64-1, which the parser makes a
                // double, all fail this test.
                if (!value.is_number_unsigned())
                    return fail(error, "'seed' must be a whole number from 0 to 2^64-1");
                header->seed = value.get<std::uint64_t>();
            } else if (key == "meta") {
                // The recorder writes meta as it was given, so it has to be given an object for
                // the recording to be readable. A header without meta is accepted.
                if (!value.is_object()) return fail(error, "'meta' must be an object");
                header->meta = value;
            } else {
                return fail(error, "unknown field '" + key + "' in the header");
            }
        }
        if (!j.contains("seed")) return fail(error, "the header has no 'seed'");
        return true;
    }

    // Every field of the line is one `allowed` names; `required` are all there.
    bool fields(const Json& j, std::initializer_list<const char*> allowed,
                std::string& error) const {
        for (const auto& item : j.items()) {
            bool known = false;
            for (const char* a : allowed)
                known = known || item.key() == a;
            if (!known) return fail(error, "unknown field '" + item.key() + "'");
        }
        for (const char* a : allowed) {
            // "late" is the one field that may be left out.
            if (std::strcmp(a, "late") != 0 && !j.contains(a))
                return fail(error, std::string("no '") + a + "'");
        }
        return true;
    }

    bool text_field(const Json& j, const char* key, std::string& out, std::string& error) const {
        const Json& v = j.at(key);
        if (!v.is_string()) return fail(error, std::string("'") + key + "' must be a text");
        out = v.get<std::string>();
        return true;
    }

    bool bool_field(const Json& j, const char* key, bool& out, std::string& error) const {
        const Json& v = j.at(key);
        if (!v.is_boolean()) return fail(error, std::string("'") + key + "' must be true or false");
        out = v.get<bool>();
        return true;
    }

    bool number_field(const Json& j, const char* key, double& out, std::string& error) const {
        if (!float_number(j.at(key), out))
            return fail(error, std::string("'") + key + "' must be a number a float holds");
        return true;
    }

    // Expects j to have "f", which next() has checked. The first matching field picks the kind,
    // and fields() then refuses leftovers: a line with both "dt" and "key" is taken as a step and
    // fails on "key".
    bool event(const Json& j, RecordedEvent& e, std::string& error) {
        using Kind = RecordedEvent::Kind;
        if (!whole_in(j.at("f"), 1, kMaxRecordingFrame, e.frame))
            return fail(error, "'f' must be a frame number from 1 to " + frames_limit());
        // The replayer depends on rising frames: it stops reading at the first event of a later
        // frame.
        if (e.frame < last_frame) return fail(error, "frames out of order");
        if (e.frame != last_frame) frame_events = 0;
        // The count restarts with each new frame. The limit bounds how many events the replayer
        // has to hold for one frame.
        if (++frame_events > kMaxEventsPerFrame)
            return fail(error, "more than " + std::to_string(kMaxEventsPerFrame) +
                                   " events in frame " + std::to_string(e.frame));
        last_frame = e.frame;
        if (j.contains("dt")) {
            e.kind = Kind::dt;
            if (!fields(j, {"f", "dt"}, error) || !number_field(j, "dt", e.value, error))
                return false;
            if (!(e.value >= 0 && e.value <= 1)) return fail(error, "a time step outside [0, 1]");
        } else if (j.contains("key")) {
            e.kind = Kind::key;
            if (!fields(j, {"f", "key", "down"}, error) || !text_field(j, "key", e.name, error))
                return false;
            // queue_keys() dereferences the result of key_named() without a test, relying on
            // unknown names being refused here.
            if (!key_named(e.name)) return fail(error, "unknown key '" + e.name + "'");
            if (!bool_field(j, "down", e.down, error)) return false;
        } else if (j.contains("axis")) {
            e.kind = Kind::axis;
            if (!fields(j, {"f", "axis", "v"}, error) || !text_field(j, "axis", e.name, error) ||
                !number_field(j, "v", e.value, error))
                return false;
        } else if (j.contains("press") || j.contains("slide")) {
            const bool press = j.contains("press");
            e.kind = press ? Kind::press : Kind::slide;
            if (press) {
                if (!fields(j, {"f", "press", "i", "name", "late"}, error)) return false;
                if (j.at("press") != true) return fail(error, "'press' must be true");
            } else if (!fields(j, {"f", "slide", "i", "name", "late"}, error) ||
                       !number_field(j, "slide", e.value, error)) {
                return false;
            }
            // Only a rough bound; whether the position exists in the running scene is checked when
            // the event is played.
            if (!whole_in(j.at("i"), 0, static_cast<long>(kMaxSceneObjects), e.index))
                return fail(error, "'i' must be an object's position from 0 to " +
                                       std::to_string(kMaxSceneObjects));
            if (!text_field(j, "name", e.name, error)) return false;
            if (j.contains("late") && !bool_field(j, "late", e.late, error)) return false;
        } else if (j.contains("call")) {
            e.kind = Kind::call;
            if (!fields(j, {"f", "call", "op", "arg"}, error) ||
                !text_field(j, "call", e.name, error) || !text_field(j, "op", e.op, error) ||
                !text_field(j, "arg", e.arg, error))
                return false;
        } else {
            return fail(error, "unknown event");
        }
        return true;
    }

    // Fills in the header's last two values. They are unknown to the caller until the whole file
    // has been read.
    bool end_line(const Json& j, std::string& error) {
        if (!fields(j, {"end", "digest"}, error)) return false;
        long frame = 0;
        if (!whole_in(j.at("end"), 0, kMaxRecordingFrame, frame))
            return fail(error, "'end' must be a frame number from 0 to " + frames_limit());
        if (!parse_digest(j.at("digest"), header->end_digest))
            return fail(error, "'digest' must be 1 to 16 hexadecimal digits");
        header->end_frame = frame;
        ended = true;
        return true;
    }

    bool next(RecordedEvent& e, std::string& error) {
        std::string text;
        for (;;) {
            if (!read_line(text, error)) return false;
            // Blank lines are skipped, even after the end line.
            if (text.empty()) continue;
            if (ended) return fail(error, "a line after the end line");
            Json j;
            if (!parse(text, j, error)) return false;
            if (j.contains("end")) {
                if (!end_line(j, error)) return false;
                // Reads on instead of stopping, so that any further text after the end line is
                // found and refused.
                continue;
            }
            if (!j.contains("f")) return fail(error, "no 'f'");
            // Cleared first, so a field of the previous event, such as late, does not carry over.
            e = RecordedEvent{};
            return event(j, e, error);
        }
    }
};

RecordingReader::RecordingReader() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
RecordingReader::~RecordingReader() = default;

// Checks the file and reads only its header line; the events follow through next(). The header
// object is kept by address, so it must stay in place while reading goes on.
bool RecordingReader::open(const std::string& path, Recording& header, std::string& error) {
    impl_->path = path;
    impl_->header = &header;
    header.path = path;
    // Non-blocking, so a FIFO is refused below instead of waited on.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = "cannot open the recording " + path;
        if (errno != ENOENT) error += std::string(": ") + std::strerror(errno);
        return false;
    }
    // Stored before the checks, so Impl's destructor closes the file on each early return below.
    impl_->fd = fd;
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot open the recording " + path + ": not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxRecordingSize) {
        error = path + ": " + std::to_string(st.st_size) + " bytes, larger than any recording (" +
                std::to_string(kMaxRecordingSize) + " at most)";
        return false;
    }
    return impl_->read_header(error);
}

bool RecordingReader::next(RecordedEvent& event, std::string& error) {
    // The reading code leaves error alone at a plain end, so an old message would look like a new
    // failure.
    error.clear();
    if (impl_->fd < 0) return false;
    return impl_->next(event, error);
}

// Reads and checks the whole file but keeps only a summary: the event count, the last event's
// frame and the first step. The events are read again during the replay. A file without an end
// line is accepted.
std::optional<Recording> read_recording(const std::string& path, std::string& error) {
    Recording rec;
    RecordingReader reader;
    if (!reader.open(path, rec, error)) return std::nullopt;
    RecordedEvent e;
    while (reader.next(e, error)) {
        ++rec.events;
        rec.last_event_frame = e.frame;
        if (e.kind == RecordedEvent::Kind::dt && !rec.first_dt) rec.first_dt = e.value;
    }
    // next() gives false both at the end and on an error; only the message tells which.
    if (!error.empty()) return std::nullopt;
    return rec;
}

// ------------------------------------------------------------------ replay

void InputReplayer::start(Recording recording) {
    rec_ = std::move(recording);
    reader_.reset();
    ahead_.reset();
    window_.clear();
    if (!rec_.path.empty()) {
        reader_ = std::make_unique<RecordingReader>();
        std::string error;
        // The second reading fills reread_, so the values in rec_, including the end frame that
        // done() needs, stay as they are.
        if (!reader_->open(rec_.path, reread_, error)) {
            problems_.push_back(error);
            log_error("replay: " + error);
            reader_.reset();
        }
    }
    engine_.input().set_locked(true);
    engine_.ui().set_locked(true);
    // A frame applies its keys first thing, so those of the first frame must be queued now.
    // Started at frame 0, this queues frame 1 and drops anything earlier.
    const long first = engine_.time().frame() + 1;
    read_up_to(first);
    drop_before(first);
    queue_keys(first);
}

InputReplayer::~InputReplayer() {
    engine_.input().set_locked(false);
    engine_.ui().set_locked(false);
}

bool InputReplayer::done() const {
    // A negative end frame means no known end, and the replay is then never done.
    return engine_.time().frame() >= rec_.end_frame && rec_.end_frame >= 0;
}

// Moves events up to the given frame into window_, holding one event in hand. With events at
// frames 3, 3 and 5, a call for 3 moves two and leaves the third in ahead_ for a later call.
void InputReplayer::read_up_to(long frame) {
    for (;;) {
        if (!ahead_ && reader_) {
            RecordedEvent e;
            std::string error;
            if (reader_->next(e, error)) {
                ahead_ = std::move(e);
            } else {
                // Checked whole before the replay began: an error now means the file changed.
                if (!error.empty()) {
                    problems_.push_back("the recording changed while it was replayed: " + error);
                    log_error("replay: " + problems_.back());
                }
                // Dropped at the end and after an error alike, so later calls neither read again
                // nor repeat the report.
                reader_.reset();
            }
        }
        if (!ahead_ || ahead_->frame > frame) return;
        window_.push_back(std::move(*ahead_));
        ahead_.reset();
    }
}

void InputReplayer::drop_before(long frame) {
    // Events stand in frame order, so taking from the front is enough.
    while (!window_.empty() && window_.front().frame < frame)
        window_.pop_front();
}

// The frame's step, keys and outside axes go in before it begins, as the devices' would: the
// frame applies its keys first thing and derives keys from axes there.
void InputReplayer::queue_keys(long frame) {
    read_up_to(frame);
    for (const RecordedEvent& e : window_) {
        // The window may also hold events of other frames, such as the current one while the next
        // is being queued.
        if (e.frame != frame) continue;
        // Stays in force until another step is recorded.
        if (e.kind == RecordedEvent::Kind::dt) dt_ = static_cast<float>(e.value);
        if (e.kind == RecordedEvent::Kind::key)
            engine_.input().inject_key(*key_named(e.name), e.down);
        if (e.kind == RecordedEvent::Kind::axis)
            engine_.input().inject_axis(e.name, static_cast<float>(e.value));
    }
}

void InputReplayer::play(const RecordedEvent& e) {
    switch (e.kind) {
        case RecordedEvent::Kind::call:
            engine_.post_call(e.name, e.op, e.arg);
            break;
        case RecordedEvent::Kind::press:
        case RecordedEvent::Kind::slide: {
            // The position finds the object and the name confirms it, since a run that has drifted
            // may have something else there.
            const auto& all = engine_.scene().objects();
            SceneObject* o = e.index >= 0 && static_cast<size_t>(e.index) < all.size()
                                 ? all[static_cast<size_t>(e.index)].get()
                                 : nullptr;
            if (!o || o->name() != e.name) {
                problems_.push_back("frame " + std::to_string(e.frame) + ": no object '" + e.name +
                                    "' at position " + std::to_string(e.index) +
                                    "; the run has left the recording");
                log_error("replay: " + problems_.back());
                // Only this event is skipped; the replay goes on, with the problem noted.
                break;
            }
            if (e.kind == RecordedEvent::Kind::press) {
                engine_.ui().inject_press(*o);
            } else if (auto* s = o->get_component<Slider>()) {
                engine_.ui().inject_slide(*s, static_cast<float>(e.value));
            }
            break;
        }
        case RecordedEvent::Kind::dt:
        case RecordedEvent::Kind::key:
        case RecordedEvent::Kind::axis:
            break;  // set before the frame begins
    }
}

void InputReplayer::input() {
    // Everything recorded as coming before this frame's update, in its recorded order. Late
    // events of earlier frames have been played.
    const long frame = engine_.time().frame();
    read_up_to(frame);
    drop_before(frame);
    for (const RecordedEvent& e : window_)
        if (e.frame == frame && !e.late) play(e);
    // Components publish their axes while the frame runs; only outside input is shut out.
    engine_.input().set_locked(false);
}

void InputReplayer::audio() {
    // Locked first, before the late events, so nothing from outside gets in between frames.
    engine_.input().set_locked(true);
    const long frame = engine_.time().frame();
    for (const RecordedEvent& e : window_)
        if (e.frame == frame && e.late) play(e);
    drop_before(frame + 1);
    // Comes last: late events of this frame are played before the next frame's step, keys and axes
    // are put in.
    queue_keys(frame + 1);
}

}  // namespace te
