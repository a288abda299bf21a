/*
 * Plays audio sources on a fixed pool of mixer channels, where a voice's index in voices_ is also
 * its channel number. A play request loads or finds the clip, takes a voice, starts it and places
 * it at once; update then runs each frame to follow sources and listener and to free voices that
 * are done. Two threads meet in Voice: the effect on the audio thread reads the clip and advances
 * the position, while the main thread passes pitch in and learns of the end through atomics.
 * MixerSystem opens the mixer, installs it as the engine's backend and drives it in the audio
 * phase.
 */
#include "platform/audio/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/assets/sound_data.h"
#include "platform/core/camera.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/services/settings.h"

namespace te {

// A mixer channel and what plays on it. The resampling effect reads it on the audio thread:
// everything but `pitch` and `ended` is written only while the effect is not registered.
struct MixerAudio::Voice {
    Ref<AudioSource> source;
    bool main = false;  // the source's own clip (play), not a one-shot
    bool loop = false;
    bool ignore_pause = false;  // heard through the game's own pause (a button's click)
    // A lower number is more important; take_voice gives up the highest number first.
    int priority = 256;
    unsigned long long order = 0;  // start order: the oldest gives way first
    bool busy = false;
    // Resampling: the clip's frames (16-bit stereo at the device rate), read at `pitch`.
    const Sint16* frames = nullptr;
    size_t frame_count = 0;
    // Counted in frames with a fraction; after start sets it to 0, only the effect moves it.
    double position = 0;
    std::atomic<float> pitch{1.0f};
    // Set by the effect when a one-time clip has run out; update reads it and halts the channel,
    // because the channel itself would loop on.
    std::atomic<bool> ended{false};
};

namespace {

// Overwrites the channel's output with the clip read at the voice's pitch (linear
// interpolation). The channel itself loops the clip forever, so the output never runs dry;
// a one-time play ends here and the main thread halts the channel.
void resample_effect(int /*channel*/, void* stream, int len, void* udata) {
    auto& v = *static_cast<MixerAudio::Voice*>(udata);
    auto* out = static_cast<Sint16*>(stream);
    // A frame is 4 bytes: two channels of 16 bits.
    const size_t out_frames = len > 0 ? static_cast<size_t>(len) / 4 : 0;
    // The lower bound keeps the position moving forward, so a zero or negative pitch neither
    // stalls a one-time clip nor indexes before its start.
    const float pitch = std::clamp(v.pitch.load(std::memory_order_relaxed), 0.05f, 8.0f);
    const size_t n = v.frame_count;
    for (size_t i = 0; i < out_frames; ++i) {
        if (n == 0 || (!v.loop && v.position >= static_cast<double>(n))) {
            // Past the end the rest of the buffer must be silenced, or the channel's own looping
            // copy of the clip would be heard.
            out[2 * i] = out[2 * i + 1] = 0;
            v.ended.store(true, std::memory_order_relaxed);
            continue;
        }
        const auto a = static_cast<size_t>(v.position);
        // The last frame blends into the first when looping and into itself otherwise. With 4
        // frames, looping at position 3.5: a = 3, b = 0, t = 0.5.
        const size_t b = a + 1 < n ? a + 1 : (v.loop ? 0 : a);
        const auto t = static_cast<float>(v.position - static_cast<double>(a));
        for (int c = 0; c < 2; ++c) {
            const float s = static_cast<float>(v.frames[2 * a + c]) * (1 - t) +
                            static_cast<float>(v.frames[2 * b + c]) * t;
            out[2 * i + c] = static_cast<Sint16>(std::clamp(s, -32768.0f, 32767.0f));
        }
        v.position += pitch;
        // A loop, not a single subtraction, because one step may pass a tiny clip several times:
        // with 3 frames, position 2 and pitch 8 give 10, then 7, 4 and 1.
        if (v.loop)
            while (v.position >= static_cast<double>(n))
                v.position -= static_cast<double>(n);
    }
}

bool ends_with(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

MixerAudio::MixerAudio(std::string content_dir, const MixerOptions& options)
    : content_dir_(std::move(content_dir)), options_(options) {}

std::shared_ptr<MixerAudio> MixerAudio::open(const std::string& content_dir,
                                             const MixerOptions& options) {
    auto silent = [](const std::string& why) {
        log_warning("No sound device: the game plays silently (" + why + ")");
        return std::shared_ptr<MixerAudio>();
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silent(SDL_GetError());
    Mix_Init(MIX_INIT_OGG);
    // A fixed format: the resampler reads the loaded clips as 16-bit stereo frames.
    if (Mix_OpenAudioDevice(options.frequency, AUDIO_S16SYS, 2, options.buffer_frames, nullptr,
                            0) != 0) {
        // Copied before the shutdown calls, which may replace the mixer's error text.
        std::string why = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return silent(why);
    }
    // The constructor is private, so make_shared cannot call it.
    std::shared_ptr<MixerAudio> mixer(new MixerAudio(content_dir, options));
    const int voices = std::max(1, options.voices);
    Mix_AllocateChannels(voices);
    for (int i = 0; i < voices; ++i)
        mixer->voices_.push_back(std::make_unique<Voice>());
    return mixer;
}

// Channels are halted first so that no effect still reads a voice or a clip; the clips are freed
// while the device is still open.
MixerAudio::~MixerAudio() {
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : clips_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::clip(const std::string& name) {
    auto it = clips_.find(name);
    // A stored nullptr counts as a hit too, so a clip that failed is neither tried nor warned
    // about again.
    if (it != clips_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    std::vector<std::string> paths;
    if (ends_with(name, ".wav") || ends_with(name, ".ogg")) {
        paths.push_back(content_dir_ + "/" + name);
    } else {
        // The .wav is preferred. The choice rests on presence alone: a .wav that fails to decode
        // does not fall back to the .ogg.
        paths.push_back(content_dir_ + "/sounds/" + name + ".wav");
        paths.push_back(content_dir_ + "/sounds/" + name + ".ogg");
    }
    // The first file that is there, decoded by the reader the content check uses; the mixer
    // only converts the samples to the device's format.
    const std::string* found = nullptr;
    for (const auto& p : paths)
        if (name_taken(p)) {
            found = &p;
            break;
        }
    if (!found) {
        log_warning("Sound clip '" + name + "' not found in " + content_dir_);
    } else {
        std::string error;
        if (const auto sound = load_sound(*found, error)) {
            const std::vector<std::uint8_t> wav = to_wav(*sound);
            // The mixer makes its own converted copy, so wav need only live through this call; the
            // 1 has the mixer close the stream.
            chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
            if (!chunk) error = Mix_GetError();
        }
        if (!chunk)
            log_warning("Sound clip '" + name + "' (" + *found + ") cannot be played: " + error +
                        "; it stays silent");
    }
    clips_.emplace(name, chunk);
    return chunk;
}

int MixerAudio::voices_in_use() const {
    int n = 0;
    for (size_t i = 0; i < voices_.size(); ++i)
        if (voices_[i]->busy && Mix_Playing(static_cast<int>(i))) ++n;
    return n;
}

bool MixerAudio::sounding(const AudioSource& source) const {
    for (size_t i = 0; i < voices_.size(); ++i)
        if (voices_[i]->busy && voices_[i]->source.get() == &source &&
            Mix_Playing(static_cast<int>(i)))
            return true;
    return false;
}

// A free voice, or the least important one playing (the oldest among equals) when this source
// is more important than it; -1 when the sound must give way.
int MixerAudio::take_voice(const AudioSource& source) {
    int victim = -1;
    for (size_t i = 0; i < voices_.size(); ++i) {
        const Voice& v = *voices_[i];
        if (!v.busy || !Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
        if (victim < 0 || v.priority > voices_[victim]->priority ||
            (v.priority == voices_[victim]->priority && v.order < voices_[victim]->order))
            victim = static_cast<int>(i);
    }
    if (victim < 0 || source.priority >= voices_[victim]->priority) return -1;
    Voice& v = *voices_[victim];
    // The loser's own clip will not reach its end, so its source is told here; losing a one-shot
    // changes no playing state.
    if (AudioSource* lost = v.source.get(); lost && v.main) mark_finished(*lost);
    return victim;
}

void MixerAudio::halt(int channel) {
    Voice& v = *voices_[channel];
    Mix_HaltChannel(channel);  // also drops the channel's effects
    v.busy = false;
    v.source = {};
}

void MixerAudio::start(int channel, AudioSource& source, Mix_Chunk* chunk, bool main, bool loop) {
    // Halting first unregisters the effect, which is what allows the plain fields below to be
    // written without a lock.
    halt(channel);
    Voice& v = *voices_[channel];
    v.source = Ref<AudioSource>(&source);
    v.main = main;
    v.loop = loop;
    v.ignore_pause = source.ignore_pause;
    v.priority = source.priority;
    v.order = ++started_;
    v.busy = true;
    v.frames = reinterpret_cast<const Sint16*>(chunk->abuf);
    v.frame_count = chunk->alen / 4;
    v.position = 0;
    v.pitch.store(source.pitch);
    v.ended.store(false);
    // The source's own clip may change pitch while it plays (an engine speeding up), so it
    // always goes through the resampler; a one-shot only when it starts off-pitch.
    const bool resample = main || source.pitch != 1.0f;
    // Registered only once the voice is filled in, and before any panning: effects run in order,
    // and this one overwrites the buffer, so panning applied earlier would be lost.
    if (resample) Mix_RegisterEffect(channel, resample_effect, nullptr, &v);
    Mix_Volume(channel, 0);  // placed by update() below before it is heard
    // A resampled clip loops on the channel even when played once; the effect's ended flag
    // finishes it. A one-shot at pitch 1 has no effect and ends by itself.
    if (Mix_PlayChannel(channel, chunk, resample || loop ? -1 : 0) < 0) {
        log_warning(std::string("Sound could not start: ") + Mix_GetError());
        v.busy = false;
        return;
    }
    // A sound started while held waits at its beginning until apply_pause resumes it.
    if (held(v)) Mix_Pause(channel);
}

bool MixerAudio::held(const Voice& v) const {
    // Lost focus silences everything, including voices that ignore the game's pause.
    return focus_lost_ || (paused_ && !v.ignore_pause);
}

void MixerAudio::play(AudioSource& source) {
    // Only the source's own clip is cut; its one-shots play on.
    for (size_t i = 0; i < voices_.size(); ++i)  // a new play restarts the clip
        if (voices_[i]->busy && voices_[i]->main && voices_[i]->source.get() == &source)
            halt(static_cast<int>(i));
    Mix_Chunk* chunk = source.clip.empty() ? nullptr : clip(source.clip);
    if (!chunk) return;
    const int channel = take_voice(source);
    if (channel < 0) return;
    start(channel, source, chunk, true, source.loop);
    // Uses the listener kept from the last update, so the sound does not wait a frame at volume 0.
    update_voice(channel);
}

void MixerAudio::play_one_shot(AudioSource& source, const std::string& name) {
    Mix_Chunk* chunk = clip(name);
    if (!chunk) return;
    const int channel = take_voice(source);
    if (channel < 0) return;
    start(channel, source, chunk, false, false);
    update_voice(channel);
}

// Halts the source's one-shots along with its own clip.
void MixerAudio::stop(AudioSource& source) {
    for (size_t i = 0; i < voices_.size(); ++i)
        if (voices_[i]->busy && voices_[i]->source.get() == &source) halt(static_cast<int>(i));
}

// Works from both flags at once, so regaining focus does not resume a voice the game's pause still
// holds.
void MixerAudio::apply_pause() {
    for (size_t i = 0; i < voices_.size(); ++i) {
        const int ch = static_cast<int>(i);
        if (held(*voices_[i]))
            Mix_Pause(ch);
        else
            Mix_Resume(ch);
    }
}

void MixerAudio::set_paused(bool paused) {
    paused_ = paused;
    apply_pause();
}

void MixerAudio::set_focus_lost(bool lost) {
    focus_lost_ = lost;
    apply_pause();
}

// With min_distance 2 and a source 8 away the gain is 2 / 8 = 0.25; a spatial_blend of 0.5 moves
// it halfway back to 1, giving 0.625. Pan is the cosine of the angle to the listener's right, so
// straight ahead and straight behind both give 0.
MixerAudio::Placement MixerAudio::place(const AudioSource& source, const Vec3& source_pos,
                                        const Vec3& listener, const Vec3& listener_right) {
    Placement p;
    const float blend = std::clamp(source.spatial_blend, 0.0f, 1.0f);
    if (blend <= 0) return p;
    const Vec3 d = source_pos - listener;
    const float dist = glm::length(d);
    const float near = std::max(source.min_distance, 1e-3f);
    float gain = 1.0f;
    if (dist >= source.max_distance)
        gain = 0.0f;
    else if (dist > near)
        gain = near / dist;  // inverse distance, as a point source fades
    float pan = 0.0f;
    const float right_len = glm::length(listener_right);
    // At the listener's own position there is no direction to divide out, so pan stays centred.
    if (dist > 1e-4f && right_len > 1e-6f)
        pan = std::clamp(glm::dot(d, listener_right) / (dist * right_len), -1.0f, 1.0f);
    p.gain = 1.0f + (gain - 1.0f) * blend;
    p.pan = pan * blend;
    return p;
}

void MixerAudio::set_volumes(float music, float effects) {
    music_volume_ = std::clamp(music, 0.0f, 1.0f);
    effects_volume_ = std::clamp(effects, 0.0f, 1.0f);
}

void MixerAudio::update_voice(int channel) {
    Voice& v = *voices_[channel];
    AudioSource* s = v.source.get();
    if (!s) return;
    Placement p;
    if (have_listener_) p = place(*s, s->transform().position(), listener_, listener_right_);
    // One-shots count as effects even when their source's own clip is music.
    const bool music = v.main && s->clip.starts_with("music");
    const float volume = s->mute ? 0.0f
                                 : std::clamp(s->volume, 0.0f, 1.0f) * p.gain *
                                       (music ? music_volume_ : effects_volume_);
    Mix_Volume(channel, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
    // Only the far side is lowered: pan 0.25 gives left 191 and right 255.
    const auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - p.pan)));
    const auto right_level = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + p.pan)));
    Mix_SetPanning(channel, left, right_level);
    // A one-shot keeps the pitch it started with.
    if (v.main) v.pitch.store(s->pitch, std::memory_order_relaxed);
}

void MixerAudio::update(Scene& scene) {
    const Camera* cam = Camera::main(scene);
    have_listener_ = cam != nullptr;
    if (cam) {
        listener_ = cam->transform().position();
        listener_right_ = cam->transform().right();
    }
    for (size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = *voices_[i];
        if (!v.busy) continue;
        const int ch = static_cast<int>(i);
        AudioSource* s = v.source.get();
        // Paused channels still count as playing, so a held voice is not taken for a finished one.
        const bool done = !Mix_Playing(ch) || v.ended.load(std::memory_order_relaxed);
        if (!s || done) {
            if (s && v.main && done) mark_finished(*s);
            halt(ch);
            continue;
        }
        update_voice(ch);
    }
}

MixerSystem::~MixerSystem() {
    // Puts the silent default backend in place, so the engine must outlive this system.
    if (mixer_) engine_.audio().set_backend(nullptr);
}

bool MixerSystem::open(const MixerOptions& options) {
    // A second call keeps the open mixer and ignores its options.
    if (mixer_) return true;
    mixer_ = MixerAudio::open(engine_.config().content_dir, options);
    if (!mixer_) return false;
    engine_.audio().set_backend(mixer_);
    return true;
}

void MixerSystem::audio() {
    if (!mixer_) return;
    const Settings& settings = SettingsStore::of(engine_).get();
    // Set before update, which applies them to the voices in the same frame.
    mixer_->set_volumes(settings.music_volume, settings.effects_volume);
    mixer_->update(engine_.scene());
}

}  // namespace te
