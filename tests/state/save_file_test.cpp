/*
 * Checks how the progress file is written to and read from disk. Each test works in its own
 * TempFolder, and write_bytes and read_bytes go around the code under test, so the disk content
 * can be prepared and compared byte for byte. Failures must come back as false or ok == false with
 * a reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "state/save_file.h"
#include "support/temp_folder.h"

using te::test::TempFolder;

namespace {

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SaveFile, WritesAtomicallyAndReadsBack) {
    TempFolder dir;
    const std::string path = dir.file("SavedGame.gd");
    write_bytes(path, {1, 2, 3});  // an old file gets replaced whole

    SaveData data;
    data.Level = 6;
    data.Coins = 40;
    std::string error;
    ASSERT_TRUE(write_save_file(path, data, error)) << error;
    // The whole file must equal the encoder's output, so none of the three old bytes may remain.
    EXPECT_EQ(read_bytes(path), encode_save_data(data));
    // A finished write must not leave a temporary file beside the real one.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    const SaveFileRead read = read_save_file(path);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.data.Level, 6);
    EXPECT_EQ(read.data.Coins, 40);
}

TEST(SaveFile, FailedWriteLeavesNothingBehind) {
    TempFolder dir;
    // The parent folder does not exist, and the write is expected to fail rather than create it.
    const std::string path = dir.file("missing-folder/SavedGame.gd");
    std::string error;
    EXPECT_FALSE(write_save_file(path, SaveData{}, error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SaveFile, RefusesWhatIsNotAProgressFile) {
    TempFolder dir;
    write_bytes(dir.file("garbage"), {0x7b, 0x22, 0x7d});
    // One byte over the limit. The expected reason is about size, so the length has to be checked
    // before the content is decoded.
    write_bytes(dir.file("huge"), std::vector<std::uint8_t>(kMaxSaveFileSize + 1, 0));
    // A folder needs a check of its own, since on some platforms opening one for reading succeeds.
    std::filesystem::create_directory(dir.file("folder"));

    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"absent", "cannot open"},
        {"garbage", "not a valid progress file"},
        {"huge", "far larger than a progress file"},
        {"folder", "not a regular file"},
    };
    // "absent" is never created above, so it covers the missing file.
    for (const auto& c : cases) {
        const SaveFileRead read = read_save_file(dir.file(c.name));
        EXPECT_FALSE(read.ok) << c.name;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.name << ": " << read.error;
    }
}

}  // namespace
