#pragma once
// Audio state: sources and a global pause. Clips are named; the windowed backend turns a
// clip's recipe into sound, the null backend plays nothing.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace te {

class AudioSource;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void play(AudioSource&) {}
    virtual void stop(AudioSource&) {}
    virtual void play_one_shot(AudioSource&, const std::string& /*clip*/) {}
    virtual void set_paused(bool) {}

  protected:
    // A backend tells the source its clip has ended (a one-time play that ran out).
    static void mark_finished(AudioSource& source);
};

class Audio {
  public:
    Audio();
    bool paused() const { return paused_; }
    void set_paused(bool paused);
    AudioBackend& backend() { return *backend_; }
    void set_backend(std::shared_ptr<AudioBackend> backend);

  private:
    bool paused_ = false;
    std::shared_ptr<AudioBackend> backend_;
};

class AudioSource : public Component {
  public:
    static void register_type(Registry& registry);
    std::string clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool play_on_awake = false;
    bool mute = false;
    bool ignore_pause = false;  // goes on through the global pause (the UI's clicks)
    int priority = 128;         // 0 most important .. 256 least
    // 0: heard the same everywhere; 1: fully placed in the world, fading with the distance to
    // the listener (the main camera) and panned to its side.
    float spatial_blend = 0.0f;
    float min_distance = 1.0f;    // full volume up to here
    float max_distance = 500.0f;  // silent beyond

    void play();
    void stop();
    void play_one_shot(const std::string& one_shot_clip);
    bool is_playing() const { return playing_; }
    // One-shot clips started on this source, oldest first.
    const std::vector<std::string>& one_shots() const { return one_shots_; }
    int play_count() const { return play_count_; }

    void on_enable() override;
    void on_disable() override;

  private:
    friend class AudioBackend;
    bool playing_ = false;
    int play_count_ = 0;
    std::vector<std::string> one_shots_;
};

}  // namespace te
