// The mixer on SDL's disk audio driver: what the game plays is written to a file at the pace of
// a real device, and the tests read the samples back.
#include "platform/audio/mixer_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <thread>
#include <vector>

#include "support/engine_test.h"
#include "support/temp_folder.h"

namespace te {
namespace {

// Rate of the written clips, and the rate by which the tests turn seconds into output frames.
constexpr int kRate = 44100;

// A 16-bit mono WAV of a square wave: every sample is loud, so silence in the output is
// exactly where nothing played.
void write_square_wav(const std::string& path, double seconds, int hz) {
    // 0.1 s gives 4410 frames of one 2-byte sample each, so 8820 bytes of data.
    const auto frames = static_cast<uint32_t>(seconds * kRate);
    std::vector<int16_t> pcm(frames);
    // Half a period in frames: 441 Hz gives 44100 / 441 / 2 = 50, so the sign flips every 50
    // samples. An hz above half of kRate would make this 0 and the division below invalid.
    const int half = kRate / hz / 2;
    for (uint32_t i = 0; i < frames; ++i)
        pcm[i] = (i / half) % 2 ? -12000 : 12000;
    std::ofstream f(path, std::ios::binary);
    // Both helpers write a number's bytes as they lie in memory, which matches WAV's little-endian
    // fields on a little-endian host.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 36 of the 44 header bytes, plus the
    // data.
    u32(36 + frames * 2);
    f.write("WAVEfmt ", 8);
    // The format chunk: its length of 16, PCM, one channel, the rate, bytes per second, bytes per
    // frame and bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(frames * 2);
    f.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(frames) * 2);
}

// The recorded output. Its queries reduce the samples to stretches of sound and silence, so the
// tests need not match exact values, which resampling and mixing may change.
struct Output {
    std::vector<int16_t> samples;  // interleaved stereo
    size_t frames() const { return samples.size() / 2; }
    bool loud(size_t frame) const {
        // The clips swing to 12000 either way, so 200 tells sound from silence with room to spare.
        // One loud channel is enough, so a source panned to one side still counts.
        return std::abs(samples[2 * frame]) > 200 || std::abs(samples[2 * frame + 1]) > 200;
    }
    // Runs of loud (true) and quiet (false) frames, in order, with their lengths.
    std::vector<std::pair<bool, size_t>> runs(size_t min_quiet = 64) const {
        // First pass: plain run lengths, where a frame of the same kind extends the last run and a
        // change starts a new one.
        std::vector<std::pair<bool, size_t>> r;
        for (size_t i = 0; i < frames(); ++i) {
            const bool l = loud(i);
            if (r.empty() || r.back().first != l)
                r.emplace_back(l, 1);
            else
                ++r.back().second;
        }
        // Square-wave edges through the resampler are not gaps: merge short quiet runs.
        std::vector<std::pair<bool, size_t>> merged;
        for (auto [l, n] : r) {
            // Only quiet that follows sound is absorbed, so silence before the first sound stays a
            // run of its own. Loud 50, quiet 3, loud 47 becomes loud 53 here, and the next step
            // joins the rest to make loud 100.
            if (!l && n < min_quiet && !merged.empty() && merged.back().first) {
                merged.back().second += n;
                continue;
            }
            if (!merged.empty() && merged.back().first == l)
                merged.back().second += n;
            else
                merged.emplace_back(l, n);
        }
        return merged;
    }
    size_t loud_runs() const {
        size_t n = 0;
        for (auto [l, len] : runs())
            n += l ? 1 : 0;
        return n;
    }
    // Sign changes of the left channel over the loud frames (a pitch measure).
    size_t crossings() const {
        size_t n = 0;
        // Starts at 1 because each frame is compared with the one before it. Both must be loud, so
        // noise around zero in a silent stretch is not counted as pitch.
        for (size_t i = 1; i < frames(); ++i)
            if ((samples[2 * i] > 0) != (samples[2 * i - 2] > 0) && loud(i) && loud(i - 1)) ++n;
        return n;
    }
};

class MixerTest : public test::EngineTest {
  protected:
    // The clip and both environment variables must be in place before the mixer opens, because SDL
    // picks its driver and output file from them. If the open fails, the skip leaves SetUp and the
    // test body does not run.
    void SetUp() override {
        std::filesystem::create_directories(sounds_.path() / "sounds");
        write_square_wav(sounds_.file("sounds/tone.wav"), 0.1, 441);
        output_ = sounds_.file("out.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
        mixer_ = MixerAudio::open(sounds_.str(), options_);
        if (!mixer_) GTEST_SKIP() << "SDL's disk audio driver is not available";
        engine().audio().set_backend(mixer_);
        load(R"({"objects": [
            {"id": "1", "name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"}]},
            {"id": "2", "name": "A", "components": [{"type": "AudioSource", "clip": "tone"}]},
            {"id": "3", "name": "B", "components": [{"type": "AudioSource", "clip": "tone"}]},
            {"id": "4", "name": "C", "components": [{"type": "AudioSource", "clip": "tone"}]}]})");
    }
    void TearDown() override { unsetenv("SDL_DISKAUDIOFILE"); }

    AudioSource& source(const char* name) { return *find(name).get_component<AudioSource>(); }
    // Frames of real time, the mixer updated each.
    // Counted in what the device wrote, not in wall time: a loaded machine runs the disk
    // driver late, never short.
    void play_for(double seconds) {
        using Clock = std::chrono::steady_clock;
        const auto give_up = Clock::now() + std::chrono::seconds(20);
        // A stereo frame of 16-bit samples takes 4 bytes, so 0.5 s waits for 22050 frames or 88200
        // more bytes. The target starts from what is already written, so calls can follow one
        // another within a test.
        const auto want = written() + static_cast<std::uintmax_t>(seconds * kRate) * 4;
        // The time limit ends the wait if the device stops writing; the checks on the recording
        // then fail instead of the test hanging.
        while (written() < want && Clock::now() < give_up) {
            frames(1);
            mixer_->update(scene());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::uintmax_t written() const {
        std::error_code ec;
        const auto n = std::filesystem::file_size(output_, ec);
        // A file that cannot be measured, such as one not yet created, counts as 0 bytes, so
        // play_for keeps waiting.
        return ec ? 0 : n;
    }
    // Ends the recording and reads it back. The engine's backend is cleared first, so it no longer
    // plays through a mixer that is going away. Tests ask mixer_ for its state before this call,
    // since the pointer is empty afterwards.
    Output finish() {
        engine().audio().set_backend(nullptr);
        mixer_.reset();  // closes the device, flushing the file
        Output out;
        // Opened at the end so that the position gives the size; the read then starts again from
        // 0.
        std::ifstream f(output_, std::ios::binary | std::ios::ate);
        const auto size = static_cast<size_t>(f.tellg());
        out.samples.resize(size / 2);
        f.seekg(0);
        f.read(reinterpret_cast<char*>(out.samples.data()), static_cast<std::streamsize>(size));
        return out;
    }

    test::TempFolder sounds_;
    std::string output_;
    MixerOptions options_;
    std::shared_ptr<MixerAudio> mixer_;
};

TEST_F(MixerTest, OneShotPlaysItsClipOnceAndThenFallsSilent) {
    source("A").play_one_shot("tone");
    play_for(0.5);
    EXPECT_EQ(mixer_->voices_in_use(), 0);
    const Output out = finish();
    ASSERT_GT(out.frames(), static_cast<size_t>(0.3 * kRate)) << "the device ran too little";
    ASSERT_EQ(out.loud_runs(), 1u);
    size_t loud = 0;
    for (auto [l, n] : out.runs())
        loud += l ? n : 0;
    // 4410 frames are expected; the 64 allowed either way cover the edges, where resampling and
    // merged quiet shift the count a little.
    EXPECT_NEAR(static_cast<double>(loud), 0.1 * kRate, 64);  // the clip's length, once
}

TEST_F(MixerTest, PlainPlayEndsItsSourceAndLoopKeepsPlaying) {
    AudioSource& once = source("A");
    AudioSource& looped = source("B");
    looped.loop = true;
    once.play();
    looped.play();
    play_for(0.5);
    EXPECT_FALSE(once.is_playing());  // ran out of clip
    EXPECT_TRUE(looped.is_playing());
    EXPECT_EQ(mixer_->voices_in_use(), 1);
    const Output out = finish();
    const auto runs = out.runs();
    ASSERT_FALSE(runs.empty());
    size_t first_loud = 0;
    for (auto [l, n] : runs)
        if (l) {
            first_loud = n;
            break;
        }
    // The bound is 15435 frames, about three and a half passes of the 4410-frame clip, so the
    // first stretch can only be this long if the loop's seams leave no gap.
    EXPECT_GT(first_loud, static_cast<size_t>(0.35 * kRate)) << "the loop broke off";
}

TEST_F(MixerTest, GlobalPauseSilencesAllAndResumeContinues) {
    source("A").loop = true;
    source("A").play();
    source("B").play_one_shot("tone");
    play_for(0.25);
    engine().audio().set_paused(true);
    play_for(0.3);
    engine().audio().set_paused(false);
    play_for(0.25);
    EXPECT_TRUE(source("A").is_playing());
    const Output out = finish();
    const auto runs = out.runs();
    // loud, a silent stretch of about the pause, loud again
    size_t longest_gap = 0, loud_after_gap = 0;
    // Silence before the first sound is start-up, not the pause, so gaps count only once something
    // was heard. Sound after a gap is added up separately, which tells a resumed loop from a
    // recording that simply ends in silence.
    bool seen_loud = false;
    for (auto [l, n] : runs) {
        if (l && seen_loud && longest_gap > 0) loud_after_gap += n;
        if (l) seen_loud = true;
        if (!l && seen_loud && n > longest_gap) longest_gap = n;
    }
    // Half of the 0.3 s pause is enough, since sound already buffered when the pause begins still
    // reaches the file.
    EXPECT_GT(longest_gap, static_cast<size_t>(0.15 * kRate));
    EXPECT_GT(loud_after_gap, static_cast<size_t>(0.1 * kRate));
}

TEST_F(MixerTest, LostFocusSilencesWithoutTouchingTheGamesPause) {
    source("A").loop = true;
    source("A").play();
    play_for(0.2);
    mixer_->set_focus_lost(true);
    EXPECT_FALSE(engine().audio().paused());
    play_for(0.3);
    mixer_->set_focus_lost(false);
    play_for(0.2);
    const Output out = finish();
    // One stretch before the focus is lost and one after it returns; the loop passes within each
    // must not split them.
    EXPECT_EQ(out.loud_runs(), 2u);
}

TEST_F(MixerTest, PitchChangesTheRateOfAPlayingLoop) {
    AudioSource& engine_sound = source("A");
    engine_sound.loop = true;
    engine_sound.pitch = 2.0f;
    engine_sound.play();
    play_for(0.4);
    const Output out = finish();
    size_t loud = 0;
    for (auto [l, n] : out.runs())
        loud += l ? n : 0;
    // Also keeps the division below away from zero.
    ASSERT_GT(loud, static_cast<size_t>(0.2 * kRate));
    // 441 Hz read twice as fast: about 882 full cycles a second, two crossings each.
    const double hz =
        static_cast<double>(out.crossings()) / 2 / (static_cast<double>(loud) / kRate);
    EXPECT_NEAR(hz, 882, 30);
}

TEST_F(MixerTest, LeastImportantVoiceGivesWayWhenVoicesRunOut) {
    // Rebuild with two voices.
    finish();
    options_.voices = 2;
    mixer_ = MixerAudio::open(sounds_.str(), options_);
    ASSERT_TRUE(mixer_);
    engine().audio().set_backend(mixer_);
    // Loops do not run out, so a voice can come free only by being taken.
    for (const char* n : {"A", "B", "C"})
        source(n).loop = true;
    source("A").priority = 100;
    source("B").priority = 200;
    source("C").priority = 250;  // less important than both: not heard
    source("A").play();
    source("B").play();
    source("C").play();
    EXPECT_TRUE(mixer_->sounding(source("A")));
    EXPECT_TRUE(mixer_->sounding(source("B")));
    EXPECT_FALSE(mixer_->sounding(source("C")));
    // A lower number is more important. At 10, C passes both others, and B at 200 is the one to
    // give way, not A at 100.
    source("C").priority = 10;  // now more important than B, the least important playing
    source("C").play();
    EXPECT_TRUE(mixer_->sounding(source("A")));
    EXPECT_FALSE(mixer_->sounding(source("B")));
    EXPECT_TRUE(mixer_->sounding(source("C")));
    // The source that lost its voice must say so, or the game would believe it is still heard.
    EXPECT_FALSE(source("B").is_playing());
}

TEST_F(MixerTest, DestroyedSourceFallsSilent) {
    source("A").loop = true;
    source("A").play();
    scene().destroy(find("A"));
    // The frame lets the destruction take effect, and the update after it must then free the voice
    // of a source that is gone.
    frames(1);
    mixer_->update(scene());
    EXPECT_EQ(mixer_->voices_in_use(), 0);
}

TEST_F(MixerTest, EveryShippedClipLoads) {
    finish();
    mixer_ = MixerAudio::open(TE_TEST_CONTENT_DIR, options_);
    ASSERT_TRUE(mixer_);
    for (const char* clip : {"engine", "plane_engine", "beep", "win", "fail", "crash", "click",
                             "music_menu", "music_level"})
        EXPECT_NE(mixer_->clip(clip), nullptr) << clip;
    EXPECT_EQ(mixer_->clip("no_such_clip"), nullptr);
    EXPECT_TRUE(log().contains("Sound clip 'no_such_clip' not found in " TE_TEST_CONTENT_DIR));
}

TEST(MixerDevice, NoSoundDeviceLogsOnceAndStaysSilent) {
    ScopedMemoryLog log;
    // The message is expected, so it is kept off the console and read from the memory log; output
    // is turned on again before the checks.
    Log::set_stderr_enabled(false);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(MixerAudio::open("content"), nullptr);
    Log::set_stderr_enabled(true);
    size_t lines = 0;
    for (const auto& l : log.sink().lines())
        if (l.rfind("No sound device: the game plays silently", 0) == 0) ++lines;
    EXPECT_EQ(lines, 1u);
}

// One placement and the gain and pan expected of it, pan running from -1 at the left to 1 at the
// right.
struct PlacementCase {
    const char* what;
    float blend;
    Vec3 at;
    float gain;
    float pan;
};

TEST(MixerPlacement, DistanceAndSideToTheListener) {
    // Listener at the origin looking along +z, right is +x; min 2, max 50.
    const PlacementCase cases[] = {
        {"flat source ignores place", 0.0f, {40, 0, 0}, 1.0f, 0.0f},
        {"inside min distance", 1.0f, {0, 0, 1}, 1.0f, 0.0f},
        {"twice min distance", 1.0f, {0, 0, 4}, 0.5f, 0.0f},
        {"beyond max distance", 1.0f, {0, 0, 60}, 0.0f, 0.0f},
        {"hard right", 1.0f, {8, 0, 0}, 0.25f, 1.0f},
        {"hard left", 1.0f, {-8, 0, 0}, 0.25f, -1.0f},
        {"half placed", 0.5f, {8, 0, 0}, 0.625f, 0.5f},
    };
    AudioSource s;
    s.min_distance = 2;
    s.max_distance = 50;
    for (const auto& c : cases) {
        // Blend mixes the flat result with the placed one. At 8 to the right the placed gain is 2
        // / 8 = 0.25 and the pan 1; at blend 0.5 that gives (1 + 0.25) / 2 = 0.625 and 0.5.
        s.spatial_blend = c.blend;
        auto p = MixerAudio::place(s, c.at, {0, 0, 0}, {1, 0, 0});
        EXPECT_NEAR(p.gain, c.gain, 1e-4) << c.what;
        EXPECT_NEAR(p.pan, c.pan, 1e-4) << c.what;
    }
}

}  // namespace
}  // namespace te
