// Reading and writing progress files on disk, shared by the game and the tycoon-save tool.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "state/save_data.h"

// A progress file is about 150 bytes; anything far larger is not one, and reading it
// whole would only cost memory.
inline constexpr std::size_t kMaxSaveFileSize = std::size_t{64} * 1024;

struct SaveFileRead {
    bool ok = false;
    std::string error;  // the reason, without the path, when !ok
    SaveData data;
};

// Reads and decodes the progress file at `path`.
SaveFileRead read_save_file(const std::string& path);

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and renames it
// over `path`, so `path` holds either the old or the new content after a crash or a full
// disk, never a part. On failure `path` is untouched and `error` says why.
bool write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                           std::string& error);

// The progress record as written by the game.
bool write_save_file(const std::string& path, const SaveData& data, std::string& error);
