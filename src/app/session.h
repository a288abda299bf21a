// One run of the game: the frame loop, with its recording, replay or autopilot.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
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
    // The frame loop. Returns the exit status: 0, or 3 when a replay ends in another state
    // than the recording did.
    int run();

  private:
    te::Engine& engine_;
    const Options& opt_;
    te::InputRecorder* recorder_ = nullptr;
    te::InputReplayer* replayer_ = nullptr;
};

}  // namespace app
