// One run of the game: the frame loop, with its recording, replay or autopilot.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
#include "game/autopilot.h"
#include "platform/core/recording.h"

namespace te {
class Engine;
}

namespace app {

// Reads the recording named by --replay and takes the start options it holds (scene, level,
// vehicle, frame step, seed). nullopt with `error` set when the file cannot be used.
std::optional<te::Recording> prepare_replay(Options& opt, std::string& error);

class Session {
  public:
    Session(te::Engine& engine, const Options& opt) : engine_(engine), opt_(opt) {}
    ~Session();
    // After the progress is loaded and before the first scene: opens the recording or starts
    // the replay. False with `error` when the recording cannot be written.
    bool begin(std::optional<te::Recording> replay, std::string& error);
    // The headless frame loop: frames_to_run() frames of before_frame, a step, after_frame.
    // Returns finish().
    int run();

    // Frames the run is to last; empty: until the game quits. A replay lasts to its end.
    std::optional<long> frames_to_run() const;
    // The time of the next frame when the run decides it (a replay's recorded step).
    std::optional<float> frame_dt() const;
    bool autopilot() const { return opt_.autopilot && !replayer_; }
    // Around each frame's step; after_frame returns false when the run is over (the
    // autopilot has come to its end).
    void before_frame();
    bool after_frame();
    // Once the frames have run: closes the recording and checks a replay's end state. The
    // exit status: 0, 2 when the recording could not be written whole, 3 when a replay ends in
    // another state than the recording did, 4 when the autopilot lost a level it meant to win.
    int finish();

  private:
    te::Engine& engine_;
    const Options& opt_;
    te::InputRecorder* recorder_ = nullptr;
    te::InputReplayer* replayer_ = nullptr;
    std::unique_ptr<Autopilot> pilot_;
};

}  // namespace app
