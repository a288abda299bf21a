#pragma once
// Sound clips on the CPU: the one reader of WAV and Ogg Vorbis files, used by the game's mixer
// and by the content check alike, so a clip the check passes is a clip the game plays.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace te {

struct SoundData {
    int frequency = 0;  // frames a second
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved
};

// A clip longer than this is not a sound effect or a music loop of ours.
inline constexpr double kMaxSoundSeconds = 600;

// A PCM (8, 16, 24 or 32 bits) or 32-bit float WAV file, or an Ogg Vorbis file; nullopt and a
// reason for a missing, truncated or corrupt one.
std::optional<SoundData> load_sound(const std::string& path, std::string& error);

// The clip as a 16-bit PCM WAV file in memory (what the mixer is handed).
std::vector<std::uint8_t> to_wav(const SoundData& sound);

}  // namespace te
