#include "app/session.h"

#include <cstdio>
#include <random>
#include <sstream>

#include "game/autopilot.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "state/save_data.h"

namespace app {

namespace {

std::string hex(std::uint64_t v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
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
    if (m.contains("scene")) opt.scene = m["scene"].get<std::string>();
    if (m.contains("build_index")) opt.build_index = m["build_index"].get<int>();
    if (m.contains("level")) opt.level = m["level"].get<int>();
    if (m.contains("vehicle")) opt.vehicle = m["vehicle"].get<int>();
    // A window's loop steps by one fixed time: the recorded one.
    for (const auto& e : rec->events)
        if (e.kind == te::RecordedEvent::Kind::dt) {
            opt.dt = static_cast<float>(e.value);
            break;
        }
    return rec;
}

bool Session::begin(std::optional<te::Recording> replay, std::string& error) {
    if (replay) {
        te::random_seed(replay->seed);
        // The progress the recorded run started with, not the one of this data folder.
        if (SaveData::Instance && replay->meta.contains("progress")) {
            const te::Json& p = replay->meta["progress"];
            SaveData::Instance->Level = p.value("Level", 1);
            SaveData::Instance->Coins = p.value("Coins", 0);
            SaveData::Instance->RemoveAds = p.value("RemoveAds", false);
        }
        replayer_ = &engine_.system<te::InputReplayer>();
        replayer_->start(std::move(*replay));
        return true;
    }
    if (opt_.record_file.empty()) return true;
    const std::uint64_t seed = std::random_device{}();
    te::random_seed(seed);
    te::Json meta = te::Json::object();
    if (opt_.scene) meta["scene"] = *opt_.scene;
    if (opt_.build_index) meta["build_index"] = *opt_.build_index;
    if (opt_.level) meta["level"] = *opt_.level;
    if (opt_.vehicle) meta["vehicle"] = *opt_.vehicle;
    if (SaveData::Instance)
        meta["progress"] = {{"Level", SaveData::Instance->Level},
                            {"Coins", SaveData::Instance->Coins},
                            {"RemoveAds", SaveData::Instance->RemoveAds}};
    recorder_ = &engine_.system<te::InputRecorder>();
    if (!recorder_->open(opt_.record_file, seed, meta)) {
        error = recorder_->error();
        recorder_ = nullptr;
        return false;
    }
    return true;
}

Session::~Session() {
    if (recorder_) recorder_->finish();
}

std::optional<long> Session::frames_to_run() const {
    if (opt_.frames) return opt_.frames;
    if (!replayer_) return std::nullopt;
    const te::Recording& rec = replayer_->recording();
    return rec.end_frame >= 0 ? rec.end_frame - engine_.time().frame()
                              : (rec.events.empty() ? 0 : rec.events.back().frame);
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
    for (long f = 0; (!frames || f < *frames) && !engine_.quit_requested(); ++f) {
        before_frame();
        engine_.step(frame_dt().value_or(opt_.dt.value_or(1.0f / 60.0f)));
        if (!after_frame()) break;
    }
    return finish();
}

int Session::finish() {
    if (recorder_) recorder_->finish();
    if (pilot_ && pilot_->failed()) return 4;
    if (!replayer_) return 0;
    const te::Recording& rec = replayer_->recording();
    const std::uint64_t digest = te::state_digest(engine_);
    const long frame = engine_.time().frame();
    if (rec.end_frame < 0) {
        te::log_warning("The recording has no end; replayed " + std::to_string(frame) +
                        " frames (state " + hex(digest) + ").");
        return 0;
    }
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
