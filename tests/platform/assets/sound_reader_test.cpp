// The sound reader shared by the mixer and the content check: the shipped clips decode, and a
// truncated or corrupt WAV or Ogg file is refused with its reason instead of playing silence.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/assets/sound_data.h"
#include "support/temp_folder.h"

namespace te {
namespace {

// Old content is dropped because the broken-clip cases reuse one path, and a shorter clip must not
// keep the tail of a longer one. The stream is a temporary, so the file is closed when the
// statement ends and can be read at once.
void put(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A ramp of 100 mono samples from -15000 to 14700 in steps of 300, so a lost or shifted sample
// changes the value found at an index. The samples take 200 bytes, which the cases below count on.
std::vector<std::uint8_t> good_wav() {
    SoundData s;
    s.frequency = 22050;
    s.channels = 1;
    for (int i = 0; i < 100; ++i)
        s.samples.push_back(static_cast<std::int16_t>(i * 300 - 15000));
    return to_wav(s);
}

TEST(SoundReader, TheShippedClipsDecode) {
    int clips = 0;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(TE_TEST_CONTENT_DIR) + "/sounds")) {
        const std::string ext = e.path().extension().string();
        if (ext != ".wav" && ext != ".ogg") continue;
        SCOPED_TRACE(e.path().string());
        std::string error;
        const auto s = load_sound(e.path().string(), error);
        ASSERT_TRUE(s) << error;
        EXPECT_GT(s->samples.size(), 0u);
        ++clips;
    }
    // Without this count, an empty folder would run the loop zero times and pass.
    EXPECT_GT(clips, 5);
}

TEST(SoundReader, AWavWrittenAndReadIsTheSameClip) {
    test::TempFolder dir;
    put(dir.file("a.wav"), good_wav());
    std::string error;
    const auto s = load_sound(dir.file("a.wav"), error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->frequency, 22050);
    EXPECT_EQ(s->channels, 1);
    ASSERT_EQ(s->samples.size(), 100u);
    EXPECT_EQ(s->samples[99], 99 * 300 - 15000);
}

// One fault each; the reason says what is wrong.
TEST(SoundReader, BrokenClipsAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        // Edits a good clip in place. The fixed offsets rely on the header to_wav writes, with the
        // data chunk's id at 36 and its size at 40.
        std::function<void(std::vector<std::uint8_t>&)> breaks;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"cut in the data", [](auto& b) { b.resize(b.size() - 51); }, "cut short"},
        {"cut in the header", [](auto& b) { b.resize(30); }, "cut short"},
        {"the data ending inside a frame",
         [](auto& b) {
             // In 199 bytes, 99 two-byte frames fit and one byte is left over. Both stored sizes
             // drop with the file, so it is not taken for one cut short.
             b.resize(b.size() - 1);
             b[40] -= 1;  // data size 199
             b[4] -= 1;
         },
         "the data ends inside a frame"},
        {"not a WAV at all", [](auto& b) { std::memcpy(b.data(), "JUNK", 4); },
         "no RIFF/WAVE header"},
        {"compressed samples", [](auto& b) { b[20] = 2; }, "format 2 with 16 bits"},
        {"no channels", [](auto& b) { b[22] = 0; }, "0 channels"},
        {"a rate of 0", [](auto& b) { std::memset(b.data() + 24, 0, 4); }, "a rate of 0 frames"},
        {"no data chunk", [](auto& b) { std::memcpy(b.data() + 36, "junk", 4); }, "no data chunk"},
        {"an Ogg page of junk",
         [](auto& b) {
             // The bytes are still saved as x.wav, so this reason comes up only if the reader goes
             // by the leading bytes and not by the extension.
             b.assign(200, 0x5a);
             std::memcpy(b.data(), "OggS", 4);
         },
         "not an Ogg Vorbis file the game plays"},
        {"empty", [](auto& b) { b.clear(); }, "no RIFF/WAVE header"},
    };
    test::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> b = good_wav();
        c.breaks(b);
        put(dir.file("x.wav"), b);
        std::string error;
        EXPECT_FALSE(load_sound(dir.file("x.wav"), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    // An endless device has to be refused by its kind: reading it to the end would not return.
    EXPECT_FALSE(load_sound("/dev/zero", error));
    EXPECT_EQ(error, "not a regular file (a character device)");
}

}  // namespace
}  // namespace te
