#include "platform/core/recording.h"

#include <bit>
#include <cstring>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/scene.h"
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
        bytes("\0", 1);
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};

long index_of(const Scene& scene, const SceneObject& o) {
    const auto& all = scene.objects();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &o) return static_cast<long>(i);
    return -1;
}

}  // namespace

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
        const float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        f.bytes(v, sizeof v);
    }
    return f.h;
}

// ------------------------------------------------------------------ recording

bool InputRecorder::open(const std::string& path, std::uint64_t seed, const Json& meta) {
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error_ = "cannot write the recording " + path;
        return false;
    }
    open_ = true;
    next_frame_ = engine_.time().frame() + 1;
    write(
        {{"format", kFormatName}, {"version", kRecordingVersion}, {"seed", seed}, {"meta", meta}});

    engine_.input().on_key_applied = [this](Key k, bool down) {
        write({{"f", engine_.time().frame()},
               {"key", kKeyNames[static_cast<size_t>(k)]},
               {"down", down}});
    };
    engine_.input().on_axis_set = [this](const std::string& name, float v) {
        if (!in_update_) write({{"f", stamp()}, {"axis", name}, {"v", v}});
    };
    auto where = [this](SceneObject& o, Json line) {
        line["f"] = stamp();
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
    if (!open_) return;
    finish();
    engine_.input().on_key_applied = nullptr;
    engine_.input().on_axis_set = nullptr;
    engine_.ui().on_press = nullptr;
    engine_.ui().on_slide = nullptr;
    engine_.on_call_delivered = nullptr;
}

void InputRecorder::write(const Json& line) {
    if (!open_ || finished_) return;
    out_ << line.dump() << '\n';
}

void InputRecorder::input() {
    // The frame's step, written when it changes.
    const float dt = engine_.time().unscaled_delta();
    if (dt != last_dt_) {
        write({{"f", engine_.time().frame()}, {"dt", dt}});
        last_dt_ = dt;
    }
    in_update_ = true;
}

void InputRecorder::audio() {
    in_update_ = false;
    next_frame_ = engine_.time().frame() + 1;
}

void InputRecorder::finish() {
    if (!open_ || finished_) return;
    std::ostringstream digest;
    digest << std::hex << state_digest(engine_);
    write({{"end", engine_.time().frame()}, {"digest", digest.str()}});
    finished_ = true;
    out_.flush();
}

// ------------------------------------------------------------------ reading

std::optional<Recording> read_recording(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the recording " + path;
        return std::nullopt;
    }
    Recording rec;
    std::string text;
    long line_no = 0;
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(line_no) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, text)) {
        ++line_no;
        if (text.empty()) continue;
        const Json j = Json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("not a recording line");
        try {
            if (line_no == 1) {
                if (j.value("format", "") != kFormatName) return fail("not a recording");
                const int version = j.value("version", 0);
                if (version != kRecordingVersion)
                    return fail("made with version " + std::to_string(version) +
                                " of the recording format; this game plays version " +
                                std::to_string(kRecordingVersion) + " only");
                rec.seed = j.at("seed").get<std::uint64_t>();
                rec.meta = j.value("meta", Json::object());
                continue;
            }
            if (j.contains("end")) {
                rec.end_frame = j.at("end").get<long>();
                rec.end_digest = std::stoull(j.at("digest").get<std::string>(), nullptr, 16);
                continue;
            }
            RecordedEvent e;
            e.frame = j.at("f").get<long>();
            if (!rec.events.empty() && e.frame < rec.events.back().frame)
                return fail("frames out of order");
            if (j.contains("dt")) {
                e.kind = RecordedEvent::Kind::dt;
                e.value = j.at("dt").get<double>();
                if (!(e.value >= 0 && e.value <= 1)) return fail("a time step outside [0, 1]");
            } else if (j.contains("key")) {
                e.kind = RecordedEvent::Kind::key;
                e.name = j.at("key").get<std::string>();
                if (!key_named(e.name)) return fail("unknown key '" + e.name + "'");
                e.down = j.at("down").get<bool>();
            } else if (j.contains("axis")) {
                e.kind = RecordedEvent::Kind::axis;
                e.name = j.at("axis").get<std::string>();
                e.value = j.at("v").get<double>();
            } else if (j.contains("press") || j.contains("slide")) {
                e.kind =
                    j.contains("press") ? RecordedEvent::Kind::press : RecordedEvent::Kind::slide;
                if (e.kind == RecordedEvent::Kind::slide) e.value = j.at("slide").get<double>();
                e.index = j.at("i").get<long>();
                e.name = j.at("name").get<std::string>();
                e.late = j.value("late", false);
            } else if (j.contains("call")) {
                e.kind = RecordedEvent::Kind::call;
                e.name = j.at("call").get<std::string>();
                e.op = j.at("op").get<std::string>();
                e.arg = j.at("arg").get<std::string>();
            } else {
                return fail("unknown event");
            }
            rec.events.push_back(std::move(e));
        } catch (const Json::exception& ex) {
            return fail(std::string("bad event: ") + ex.what());
        }
    }
    if (line_no == 0) {
        error = path + ": empty, not a recording";
        return std::nullopt;
    }
    return rec;
}

// ------------------------------------------------------------------ replay

void InputReplayer::start(Recording recording) {
    rec_ = std::move(recording);
    next_ = 0;
    engine_.input().set_locked(true);
    engine_.ui().set_locked(true);
    const long first = engine_.time().frame() + 1;
    while (next_ < rec_.events.size() && rec_.events[next_].frame < first)
        ++next_;
    queue_keys(first);
}

InputReplayer::~InputReplayer() {
    engine_.input().set_locked(false);
    engine_.ui().set_locked(false);
}

bool InputReplayer::done() const {
    return engine_.time().frame() >= rec_.end_frame && rec_.end_frame >= 0;
}

// The frame's step, keys and outside axes go in before it begins, as the devices' would: the
// frame applies its keys first thing and derives keys from axes there.
void InputReplayer::queue_keys(long frame) {
    for (size_t i = next_; i < rec_.events.size() && rec_.events[i].frame <= frame; ++i) {
        const RecordedEvent& e = rec_.events[i];
        if (e.frame != frame) continue;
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
            const auto& all = engine_.scene().objects();
            SceneObject* o = e.index >= 0 && static_cast<size_t>(e.index) < all.size()
                                 ? all[static_cast<size_t>(e.index)].get()
                                 : nullptr;
            if (!o || o->name() != e.name) {
                problems_.push_back("frame " + std::to_string(e.frame) + ": no object '" + e.name +
                                    "' at position " + std::to_string(e.index) +
                                    "; the run has left the recording");
                log_error("replay: " + problems_.back());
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
    // Everything recorded as coming before this frame's update, in its recorded order.
    const long frame = engine_.time().frame();
    while (next_ < rec_.events.size() && rec_.events[next_].frame < frame)
        ++next_;  // late events of earlier frames have been played
    for (size_t i = next_; i < rec_.events.size() && rec_.events[i].frame == frame; ++i)
        if (!rec_.events[i].late) play(rec_.events[i]);
    // Components publish their axes while the frame runs; only outside input is shut out.
    engine_.input().set_locked(false);
}

void InputReplayer::audio() {
    engine_.input().set_locked(true);
    const long frame = engine_.time().frame();
    for (size_t i = next_; i < rec_.events.size() && rec_.events[i].frame == frame; ++i)
        if (rec_.events[i].late) play(rec_.events[i]);
    while (next_ < rec_.events.size() && rec_.events[next_].frame <= frame)
        ++next_;
    queue_keys(frame + 1);
}

}  // namespace te
