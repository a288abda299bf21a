/*
 * Turns WAV and Ogg Vorbis bytes into one in-memory form, interleaved 16-bit samples, and writes
 * that form back out as a WAV image. load_sound reads the file, looks at its first bytes and hands
 * them to read_ogg or read_wav. Both put their result through plausible before filling a
 * SoundData, so the same limits on channels, rate and length hold for either format. Failures come
 * back as nullopt with the reason in the error string.
 */
#include "platform/assets/sound_data.h"

#include <stb/stb_vorbis.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/files.h"

namespace te {
namespace {

constexpr std::size_t kMaxSoundFile = std::size_t{64} * 1024 * 1024;
constexpr int kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

// Little-endian read, whatever the host's byte order. The top byte is widened to unsigned before
// its shift, since 0x80 << 24 does not fit a signed int.
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Limits shared by both readers. The frequency test comes before the division by it, and frames
// counts one sample per channel: at 44100 Hz the 600 second limit is 26,460,000 frames. The reason
// is only a fragment, which the callers wrap in a full sentence.
bool plausible(int frequency, int channels, std::size_t frames, std::string& error) {
    if (channels < 1 || channels > 8) {
        error = std::to_string(channels) + " channels";
        return false;
    }
    if (frequency < 1000 || frequency > 384000) {
        error = "a rate of " + std::to_string(frequency) + " frames a second";
        return false;
    }
    if (frames == 0) {
        error = "no sound in it";
        return false;
    }
    if (static_cast<double>(frames) / frequency > kMaxSoundSeconds) {
        error = "longer than " + std::to_string(static_cast<int>(kMaxSoundSeconds)) + " seconds";
        return false;
    }
    return true;
}

std::optional<SoundData> read_wav(const std::vector<std::uint8_t>& b, std::string& error) {
    auto fail = [&error](const std::string& why) {
        error = "not a WAV file the game plays (" + why + ")";
        return std::nullopt;
    };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return fail("no RIFF/WAVE header");
    // The RIFF size counts from byte 8 on. The subtraction cannot wrap because at least 12 bytes
    // were checked above; extra bytes after the stated size are accepted.
    if (u32(b.data() + 4) > b.size() - 8)
        return fail("cut short: the file is shorter than its header says");
    const std::uint8_t* fmt = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t fmt_size = 0, data_size = 0;
    std::size_t at = 12;
    // Walks the chunks in whatever order they come and skips unknown ones, stopping once both
    // wanted chunks are found.
    while (at + 8 <= b.size() && !(fmt && data)) {
        const std::size_t size = u32(b.data() + at + 4);
        const std::uint8_t* body = b.data() + at + 8;
        // Compared by subtraction, which the loop condition keeps from going below zero, so body
        // never reaches past the buffer.
        if (size > b.size() - at - 8)
            return fail("cut short: a chunk runs past the end of the file");
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            fmt = body;
            fmt_size = size;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            data = body;
            data_size = size;
        }
        // Chunks are padded to an even length and the pad byte is not in their size: a 5-byte
        // chunk moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (!fmt || fmt_size < 16) return fail("no format chunk");
    if (!data) return fail("no data chunk");
    int format = u16(fmt);
    const int channels = u16(fmt + 2);
    // Capped so the cast to int stays positive; plausible then refuses the capped value as a rate.
    const int frequency = static_cast<int>(std::min<std::uint32_t>(u32(fmt + 4), 1u << 30));
    const int bits = u16(fmt + 14);
    // The extensible layout keeps the real format code in the first two bytes of its sub-format,
    // at offset 24. A shorter chunk keeps 0xFFFE and is refused below.
    if (format == kExtensible && fmt_size >= 26) format = u16(fmt + 24);
    const bool pcm = format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == kFloat && bits == 32;
    if (!pcm && !flt)
        return fail("format " + std::to_string(format) + " with " + std::to_string(bits) +
                    " bits; PCM or 32-bit float only");
    const std::size_t frame_bytes = static_cast<std::size_t>(channels) * (bits / 8);
    // Must come before the remainder and division below, which would otherwise divide by zero.
    if (frame_bytes == 0) return fail("0 channels");
    if (data_size % frame_bytes != 0) return fail("cut short: the data ends inside a frame");
    const std::size_t frames = data_size / frame_bytes;
    std::string why;
    if (!plausible(frequency, channels, frames, why)) return fail(why);
    SoundData out;
    out.frequency = frequency;
    out.channels = channels;
    out.samples.resize(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < out.samples.size(); ++i) {
        const std::uint8_t* p = data + i * (bits / 8);
        std::int32_t s = 0;
        if (flt) {
            float f;
            std::memcpy(&f, p, sizeof f);
            if (!std::isfinite(f)) return fail("a sample that is not a number");
            // Clamped before scaling so louder input saturates: 0.5 becomes 16384, and 1.7 becomes
            // 32767 like 1.0.
            s = static_cast<std::int32_t>(
                std::lround(std::fmax(-1.0f, std::fmin(1.0f, f)) * 32767));
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            s = (p[0] - 128) << 8;
        } else if (bits == 16) {
            s = static_cast<std::int16_t>(u16(p));
        } else if (bits == 24) {
            // Keeps the two high bytes, which come last in little-endian order, and drops the low
            // one without rounding. The 32-bit case skips two bytes the same way.
            s = static_cast<std::int16_t>(u16(p + 1));
        } else {
            s = static_cast<std::int16_t>(u16(p + 2));
        }
        out.samples[i] = static_cast<std::int16_t>(s);
    }
    return out;
}

std::optional<SoundData> read_ogg(const std::vector<std::uint8_t>& b, std::string& error) {
    int channels = 0, frequency = 0;
    short* decoded = nullptr;
    const int frames = stb_vorbis_decode_memory(b.data(), static_cast<int>(b.size()), &channels,
                                                &frequency, &decoded);
    // The decoder allocates its output with malloc; this guard releases it on every return below,
    // and a null pointer is fine for free.
    struct Free {
        short* p;
        ~Free() { std::free(p); }
    } free_later{decoded};
    if (frames <= 0 || !decoded) {
        error = "not an Ogg Vorbis file the game plays (corrupt or cut short)";
        return std::nullopt;
    }
    std::string why;
    if (!plausible(frequency, channels, static_cast<std::size_t>(frames), why)) {
        error = "not an Ogg Vorbis file the game plays (" + why + ")";
        return std::nullopt;
    }
    SoundData out;
    out.frequency = frequency;
    out.channels = channels;
    // The decoder's frame count is per channel, so 1000 stereo frames copy 2000 samples.
    out.samples.assign(decoded, decoded + static_cast<std::size_t>(frames) * channels);
    return out;
}

}  // namespace

std::optional<SoundData> load_sound(const std::string& path, std::string& error) {
    FileContents file = read_regular_file(path, kMaxSoundFile);
    if (!file.ok()) {
        error = file.failure == FileContents::Failure::missing ? "no such file" : file.error;
        return std::nullopt;
    }
    const auto& b = file.bytes;
    // The content decides, not the extension: an Ogg file named .wav still decodes. Everything
    // else goes to the WAV reader, which refuses what it does not know.
    if (b.size() >= 4 && std::memcmp(b.data(), "OggS", 4) == 0) return read_ogg(b, error);
    return read_wav(b, error);
}

// The header is 44 bytes: 12 for RIFF/WAVE, 24 for the format chunk, 8 for the data chunk's head.
// The RIFF size leaves out its own first 8 bytes, hence 36 + data_bytes. One second of 44100 Hz
// stereo has 176400 data bytes and a RIFF size of 176436. The writes are unchecked, so any added
// field must also enlarge the buffer.
std::vector<std::uint8_t> to_wav(const SoundData& sound) {
    const auto data_bytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
    std::vector<std::uint8_t> out(44 + static_cast<std::size_t>(data_bytes));
    std::size_t at = 0;
    auto put = [&out, &at](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at++] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    auto tag = [&out, &at](const char* t) {
        std::memcpy(out.data() + at, t, 4);
        at += 4;
    };
    const auto channels = static_cast<std::uint32_t>(sound.channels);
    const auto rate = static_cast<std::uint32_t>(sound.frequency);
    tag("RIFF");
    put(36 + data_bytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(kPcm, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 2, 4);
    put(channels * 2, 2);
    put(16, 2);
    tag("data");
    put(data_bytes, 4);
    for (std::int16_t s : sound.samples)
        put(static_cast<std::uint16_t>(s), 2);
    return out;
}

}  // namespace te
