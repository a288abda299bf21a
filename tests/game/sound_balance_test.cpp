// The shipped scenes' sound levels: each screen has music, and no one-shot or warning is more
// than about twice as loud as it. Loudness is the clip's RMS times the source's volume, read
// from the generated clips themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "level/velk_game_controller.h"
#include "platform/core/core.h"
#include "shipped_scenes.h"

namespace {

constexpr float kMostOverMusic = 2.2f;  // "about twice"

// RMS of a 16-bit mono PCM clip, 0..1; negative when the file is not one.
double clip_rms(const std::string& clip) {
    std::ifstream in(std::string(TE_TEST_CONTENT_DIR) + "/sounds/" + clip + ".wav",
                     std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // The generator writes the plain 44-byte header, then the samples.
    if (bytes.size() < 46 || std::string(bytes.data(), 4) != "RIFF") return -1;
    double sum = 0;
    size_t n = 0;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2, ++n) {
        const auto s = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
        sum += static_cast<double>(s) * s;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) / 32768.0 : -1;
}

class SoundBalance : public ShippedScenes<const char*> {};

TEST_P(SoundBalance, MusicPlaysAndNothingShoutsOverIt) {
    engine_.load_scene_now(GetParam());
    struct Heard {
        std::string what;
        double level;
    };
    std::vector<Heard> music, effects;
    for (const auto& o : engine_.scene().objects())
        for (const te::AudioSource* s : o->get_components<te::AudioSource>()) {
            if (s->clip.empty()) continue;
            const double rms = clip_rms(s->clip);
            ASSERT_GT(rms, 0) << s->clip << " is not a readable clip";
            const Heard h{o->name() + " (" + s->clip + ")", rms * s->volume};
            // Engines are looped beds whose volume their controllers set as they run.
            if (s->clip.starts_with("music"))
                music.push_back(h);
            else if (s->clip.find("engine") == std::string::npos)
                effects.push_back(h);
        }
    // The level's outcome jingles play at full volume on the controller's own source.
    if (const auto* gc = engine_.scene().first_component<Velk_GameController>())
        for (const std::string& clip :
             {gc->SFX_Elements.LevelCompleteSFX, gc->SFX_Elements.LevelFailedSFX})
            effects.push_back({"outcome (" + clip + ")", clip_rms(clip)});
    ASSERT_EQ(music.size(), 1u) << "one music source per screen";
    for (const Heard& e : effects)
        EXPECT_LE(e.level, kMostOverMusic * music[0].level)
            << e.what << " at " << e.level << " against the music's " << music[0].level;
}

INSTANTIATE_TEST_SUITE_P(Screens, SoundBalance,
                         ::testing::Values("Splash", "Sample", "MainMenu", "LevelSelection",
                                           "PlayerSelection", "GamePlay"));

}  // namespace
