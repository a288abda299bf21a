// Reading and writing progress files on disk, shared by the game and the tycoon-save tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/save_data.h"

// A progress file is about 150 bytes; anything far larger is not one, and reading it
// whole would only cost memory.
inline constexpr std::size_t kMaxSaveFileSize = std::size_t{64} * 1024;

struct SaveFileRead {
    bool ok = false;
    bool missing = false;     // nothing has that name
    bool not_a_file = false;  // a folder, FIFO, device or socket has it
    bool unreadable = false;  // there, but out of reach: no permission, an I/O error
    std::string error;        // the reason, without the path, when !ok
    SaveData data;
    std::vector<std::uint8_t> bytes;  // the file as read, when ok
};

// Reads and decodes the progress file at `path`.
SaveFileRead read_save_file(const std::string& path);

// Writes the record through a fresh temporary file beside `path` that is synced and renamed
// over it, so `path` holds the old or the new record after a crash or a full disk, never a
// part. On failure `path` is untouched and `error` says why.
bool write_save_file(const std::string& path, const SaveData& data, std::string& error);
// The same, and the file it replaces becomes `backup` by a rename (see
// te::replace_file_keeping_previous); `backup_error` says why when it could not.
bool write_save_file_keeping(const std::string& path, const std::string& backup,
                             const SaveData& data, std::string& error, std::string& backup_error);
