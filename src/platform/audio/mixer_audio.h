#pragma once
// Sound through SDL2_mixer: audio sources play clips from the content's sound files on a fixed
// set of voices, placed by distance and side to the listener on the main camera.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/audio.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

struct Mix_Chunk;

namespace te {

struct MixerOptions {
    int voices = 24;  // sounds at once; beyond that the least important give way
    int frequency = 44100;
    int buffer_frames = 1024;
};

class MixerAudio : public AudioBackend {
  public:
    // Opens the sound device. Without one it logs a single line and returns nullptr, and the
    // game goes on silently. `content_dir` holds the clips: a clip named "engine" is
    // sounds/engine.wav (or .ogg); a name with an extension is a path in the content.
    static std::shared_ptr<MixerAudio> open(const std::string& content_dir,
                                            const MixerOptions& options = {});
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    void play(AudioSource& source) override;
    void stop(AudioSource& source) override;
    void play_one_shot(AudioSource& source, const std::string& clip) override;
    void set_paused(bool paused) override;
    // A window without focus is silent; the game's own pause is kept apart from it.
    void set_focus_lost(bool lost);
    // The player's volumes, 0..1: music is every clip whose name starts with "music"
    // (music_menu, music_level), effects every other sound.
    void set_volumes(float music, float effects);

    // Once a frame, after the cameras moved: volume, pitch and placement of every voice, and
    // sources whose clip ran out stop playing.
    void update(Scene& scene);

    int voices_in_use() const;
    bool sounding(const AudioSource& source) const;  // holds a voice now
    bool silenced() const { return paused_ || focus_lost_; }
    // The clip's sound, loaded on first use; nullptr (warned once) when the file is missing.
    Mix_Chunk* clip(const std::string& name);

    // Volume and pan (-1 left .. 1 right) of a source heard by a listener at `listener`
    // facing with `listener_right` to its right. Pure, for the tests.
    struct Placement {
        float gain = 1.0f;
        float pan = 0.0f;
    };
    static Placement place(const AudioSource& source, const Vec3& source_pos, const Vec3& listener,
                           const Vec3& listener_right);

    struct Voice;

  private:
    MixerAudio(std::string content_dir, const MixerOptions& options);
    int take_voice(const AudioSource& source);
    void start(int channel, AudioSource& source, Mix_Chunk* chunk, bool main, bool loop);
    void halt(int channel);
    void update_voice(int channel);
    void apply_pause();
    bool held(const Voice& v) const;  // kept silent by a pause or a lost focus

    std::string content_dir_;
    MixerOptions options_;
    std::map<std::string, Mix_Chunk*> clips_;
    std::vector<std::unique_ptr<Voice>> voices_;  // one per mixer channel
    unsigned long long started_ = 0;
    bool paused_ = false;
    bool focus_lost_ = false;
    bool have_listener_ = false;  // no main camera: everything is heard flat
    float music_volume_ = 1.0f;
    float effects_volume_ = 1.0f;
    Vec3 listener_{0, 0, 0};
    Vec3 listener_right_{1, 0, 0};
};

// Keeps the mixer in step with the running scene: opens it on request and updates it in the
// audio phase, after the cameras moved.
class MixerSystem : public EngineSystem {
  public:
    explicit MixerSystem(Engine& engine) : engine_(engine) {}
    ~MixerSystem() override;
    // Opens the device and makes the mixer the engine's audio backend; false without device.
    bool open(const MixerOptions& options = {});
    MixerAudio* mixer() { return mixer_.get(); }
    int order() const override { return system_order("MixerSystem"); }
    void audio() override;

  private:
    Engine& engine_;
    std::shared_ptr<MixerAudio> mixer_;
};

}  // namespace te
