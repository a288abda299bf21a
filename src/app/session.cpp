/*
 * Plays one session whose inputs may be recorded, replayed or supplied by an autopilot. For a
 * replay, prepare_replay first checks the recording's metadata into the options; begin then seeds
 * the random numbers and either starts the replayer or opens the recorder. The loop in run wraps
 * each engine step in before_frame and after_frame, and finish turns the outcome into the exit
 * status. The recorder and replayer come from the engine and are held as plain pointers, where
 * null means that the mode is off.
 */
#include "app/session.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>

#include "game/autopilot.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "state/save_data.h"

namespace app {

namespace {

// Digits only, with no 0x prefix and no leading zeros: 255 gives ff.
std::string hex(std::uint64_t v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

}  // namespace

namespace {

// A start option the recording holds, checked as the command line checks it.
bool take_option(Options& opt, const te::Json& value, const char* option, bool text,
                 std::string& error) {
    std::string arg;
    if (text ? !value.is_string() : !value.is_number_integer()) {
        error = std::string(text ? "a text" : "a whole number") + " is needed";
    } else {
        // An integer goes back to its decimal text, so 3 becomes "3" and meets the same checks as
        // a typed argument.
        arg = text ? value.get<std::string>() : value.dump();
        if (auto why = apply_option(opt, option, arg)) error = *why;
    }
    // Success is read from the message alone, so the caller must pass in an empty string.
    return error.empty();
}

// The progress a recorded run started with: the record's three fields, each of its type.
bool check_progress(const te::Json& p, std::string& error) {
    if (!p.is_object()) {
        error = "must be an object";
        return false;
    }
    // Only the fields present are checked. A missing one passes, and begin fills in its default.
    for (const auto& [key, value] : p.items()) {
        bool ok = false;
        if (key == "Level" || key == "Coins") {
            // The type test comes first, so 2.0 or "2" is refused before any comparison.
            // 2147483648 is refused as too large for the 32-bit fields.
            ok = value.is_number_integer() && value >= std::numeric_limits<std::int32_t>::min() &&
                 value <= std::numeric_limits<std::int32_t>::max();
            // Coins may be negative, but a level starts at 1, so Level 0 fails here.
            if (key == "Level") ok = ok && value >= 1;
        } else if (key == "RemoveAds") {
            ok = value.is_boolean();
        } else {
            error = "unknown field '" + key + "'";
            return false;
        }
        if (!ok) {
            error = "'" + key + "' must be " +
                    (key == "RemoveAds" ? "true or false"
                     : key == "Level"   ? "a level number from 1 to 2147483647"
                                        : "a whole number a 32-bit integer holds");
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<te::Recording> prepare_replay(Options& opt, std::string& error) {
    auto rec = te::read_recording(opt.replay_file, error);
    if (!rec) return std::nullopt;
    const te::Json& m = rec->meta;
    // The recording decides how the run starts; the command line may only add --frames and
    // the folders.
    opt.scene.reset();
    opt.build_index.reset();
    opt.level.reset();
    opt.vehicle.reset();
    for (const auto& [key, value] : m.items()) {
        // Fresh for each key, because take_option takes a non-empty message for a failure.
        std::string why;
        bool ok = false;
        if (key == "scene") {
            ok = take_option(opt, value, "--scene", true, why);
        } else if (key == "build_index") {
            ok = take_option(opt, value, "--build-index", false, why);
        } else if (key == "level") {
            ok = take_option(opt, value, "--level", false, why);
        } else if (key == "vehicle") {
            ok = take_option(opt, value, "--vehicle", false, why);
        } else if (key == "progress") {
            // Only checked at this point; begin copies the values into the save data.
            ok = check_progress(value, why);
        } else {
            why = "unknown field";
        }
        if (!ok) {
            error = opt.replay_file + ":1: meta." + key + ": " + why;
            return std::nullopt;
        }
    }
    // Each of the two may be valid alone, so the clash shows only after all keys are read.
    if (opt.scene && opt.build_index) {
        error = opt.replay_file + ":1: meta: give scene or build_index, not both";
        return std::nullopt;
    }
    // A window's loop steps by one fixed time: the recorded one.
    if (rec->first_dt) opt.dt = static_cast<float>(*rec->first_dt);
    return rec;
}

bool Session::begin(std::optional<te::Recording> replay, std::string& error) {
    if (replay) {
        te::random_seed(replay->seed);
        // The progress the recorded run started with, not the one of this data folder.
        if (SaveData::Instance(engine_) && replay->meta.contains("progress")) {
            const te::Json& p = replay->meta["progress"];
            // Checked by prepare_replay: each field of its type and range.
            SaveData::Instance(engine_)->Level = p.value("Level", 1);
            SaveData::Instance(engine_)->Coins = p.value("Coins", 0);
            SaveData::Instance(engine_)->RemoveAds = p.value("RemoveAds", false);
        }
        replayer_ = &engine_.system<te::InputReplayer>();
        // Moves the recording away, so its seed and progress have to be read before this.
        replayer_->start(std::move(*replay));
        return true;
    }
    // Reached only without a replay: a replay returns above, and its run is not recorded again.
    if (opt_.record_file.empty()) return true;
    // The seed is drawn here and handed to the recorder, so that a replay can seed the generator
    // with the same value.
    const std::uint64_t seed = std::random_device{}();
    te::random_seed(seed);
    te::Json meta = te::Json::object();
    if (opt_.scene) meta["scene"] = *opt_.scene;
    if (opt_.build_index) meta["build_index"] = *opt_.build_index;
    if (opt_.level) meta["level"] = *opt_.level;
    if (opt_.vehicle) meta["vehicle"] = *opt_.vehicle;
    // Captured before play changes it. Without a save data instance the field is left out, and a
    // replay then leaves the progress as it finds it.
    if (SaveData::Instance(engine_))
        meta["progress"] = {{"Level", SaveData::Instance(engine_)->Level},
                            {"Coins", SaveData::Instance(engine_)->Coins},
                            {"RemoveAds", SaveData::Instance(engine_)->RemoveAds}};
    recorder_ = &engine_.system<te::InputRecorder>();
    if (!recorder_->open(opt_.record_file, seed, meta)) {
        error = recorder_->error();
        // Cleared so that finish and the destructor leave the unopened recorder alone.
        recorder_ = nullptr;
        return false;
    }
    return true;
}

Session::~Session() {
    // Covers a session that ends without finish. After a normal end this is a second call on the
    // same recorder.
    if (recorder_) recorder_->finish();
}

std::optional<long> Session::frames_to_run() const {
    // An explicit --frames wins over the length of the recording.
    if (opt_.frames) return opt_.frames;
    if (!replayer_) return std::nullopt;
    const te::Recording& rec = replayer_->recording();
    // A negative end_frame marks a recording without an end. Otherwise the frames already run are
    // taken off: an end at 600 with the engine at 10 leaves 590.
    return rec.end_frame >= 0 ? rec.end_frame - engine_.time().frame() : rec.last_event_frame;
}

std::optional<float> Session::frame_dt() const {
    if (replayer_) return replayer_->next_dt();
    return std::nullopt;
}

void Session::before_frame() {
    // A replay's inputs, the autopilot's included, come from the recording.
    if (opt_.autopilot && !replayer_ && !pilot_) {
        Autopilot::Config config;
        config.levels = opt_.autopilot_levels.value_or(0);
        config.lose_first = opt_.autopilot_lose.has_value();
        config.lose_at = opt_.autopilot_lose.value_or(1);
        // Built on the first frame and then kept, since the condition above requires an empty
        // pilot_.
        pilot_ = std::make_unique<Autopilot>(engine_, config);
    }
    if (pilot_) pilot_->step();
}

bool Session::after_frame() {
    if (!pilot_) return true;
    pilot_->after_frame();
    return !pilot_->finished();
}

int Session::run() {
    const std::optional<long> frames = frames_to_run();
    // With a limit of 3, f runs through 0, 1 and 2. Without one, only a quit request or
    // after_frame ends the loop.
    for (long f = 0; (!frames || f < *frames) && !engine_.quit_requested(); ++f) {
        before_frame();
        // The replay's step comes first, then the dt option, then 1/60 of a second.
        engine_.step(frame_dt().value_or(opt_.dt.value_or(1.0f / 60.0f)));
        if (!after_frame()) break;
    }
    return finish();
}

int Session::finish() {
    // Closed before failed() is asked, so the answer covers the whole recording. A cut recording
    // (2) outranks a lost level (4).
    if (recorder_) recorder_->finish();
    // The run was to be recorded, and its recording is cut (logged where it failed).
    if (recorder_ && recorder_->failed()) return 2;
    if (pilot_ && pilot_->failed()) return 4;
    if (!replayer_) return 0;
    const te::Recording& rec = replayer_->recording();
    const std::uint64_t digest = te::state_digest(engine_);
    const long frame = engine_.time().frame();
    // With no recorded end there is nothing to compare, so the run only warns and counts as a
    // success.
    if (rec.end_frame < 0) {
        te::log_warning("The recording has no end; replayed " + std::to_string(frame) +
                        " frames (state " + hex(digest) + ").");
        return 0;
    }
    // Frame, state and an empty problem list must all agree. Stopping at frame 100 of a recording
    // that ends at 600 therefore gives 3.
    if (frame == rec.end_frame && digest == rec.end_digest && replayer_->problems().empty()) {
        te::log_info("Replay reached the recorded end state at frame " + std::to_string(frame) +
                     " (state " + hex(digest) + ").");
        return 0;
    }
    te::log_error("Replay ended at frame " + std::to_string(frame) + " in state " + hex(digest) +
                  "; the recording ended at frame " + std::to_string(rec.end_frame) + " in state " +
                  hex(rec.end_digest) + ".");
    return 3;
}

}  // namespace app
