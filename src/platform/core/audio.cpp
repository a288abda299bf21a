/*
 * Keeps each source's playing state and passes its requests to whichever backend is installed.
 * Sources change their own flag first and then call the backend, which reports a clip's natural
 * end through mark_finished. The backend pointer is never null here, so callers need no check.
 */
#include "platform/core/audio.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace te {

Audio::Audio() : backend_(std::make_shared<AudioBackend>()) {}

void AudioBackend::mark_finished(AudioSource& source) {
    source.playing_ = false;
}

void Audio::set_paused(bool paused) {
    paused_ = paused;
    backend_->set_paused(paused);
}

void Audio::set_backend(std::shared_ptr<AudioBackend> backend) {
    // A null backend means a plain AudioBackend; the current pause state is passed on because the
    // new backend has not seen it.
    backend_ = backend ? std::move(backend) : std::make_shared<AudioBackend>();
    backend_->set_paused(paused_);
}

void AudioSource::play() {
    // A disabled source or one on an inactive object cannot play.
    if (!is_active_and_enabled()) return;
    playing_ = true;
    ++play_count_;
    engine().audio().backend().play(*this);
}

void AudioSource::stop() {
    // Without a playing clip of its own, the source's one-shots are left alone.
    if (!playing_) return;
    playing_ = false;
    if (!is_destroyed()) engine().audio().backend().stop(*this);
}

void AudioSource::play_one_shot(const std::string& one_shot_clip) {
    if (!is_active_and_enabled()) return;
    one_shots_.push_back(one_shot_clip);
    engine().audio().backend().play_one_shot(*this, one_shot_clip);
}

void AudioSource::on_enable() {
    // Runs at each enabling, so a source switched off and on starts its clip again.
    if (play_on_awake) play();
}

void AudioSource::on_disable() {
    if (playing_) {
        playing_ = false;
        engine().audio().backend().stop(*this);
    }
}

void AudioSource::register_type(Registry& r) {
    r.component<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("play_on_awake", &AudioSource::play_on_awake)
        .field("mute", &AudioSource::mute)
        .field("ignore_pause", &AudioSource::ignore_pause)
        .field("priority", &AudioSource::priority)
        .field("spatial_blend", &AudioSource::spatial_blend)
        .field("min_distance", &AudioSource::min_distance)
        .field("max_distance", &AudioSource::max_distance)
        .op("play", &AudioSource::play)
        .op("stop", &AudioSource::stop);
}

}  // namespace te
