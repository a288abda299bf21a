/*
 * Connects the progress codec to the disk. Reading caps the size, then decodes, and sorts failures
 * into flags by which SaveProgress and LoadProgress decide whether to start anew, leave the file
 * alone or move it aside. Writing encodes the whole record in memory and hands the bytes to the
 * platform's file functions.
 */
#include "state/save_file.h"

#include "platform/core/files.h"

SaveFileRead read_save_file(const std::string& path) {
    using Failure = te::FileContents::Failure;
    SaveFileRead result;
    te::FileContents file = te::read_regular_file(path, kMaxSaveFileSize);
    switch (file.failure) {
        case Failure::none:
            break;
        case Failure::too_large:
            // No flag is set here, just as for a file that fails to decode: its content is wrong,
            // so the callers move it aside.
            result.error = "far larger than a progress file (" + file.error + ")";
            return result;
        case Failure::missing:
            result.missing = true;
            result.error = std::move(file.error);
            return result;
        case Failure::not_regular:
            result.not_a_file = true;
            result.error = std::move(file.error);
            return result;
        case Failure::unreadable:
            result.unreadable = true;
            result.error = std::move(file.error);
            return result;
    }
    SaveDecodeResult decoded = decode_save_data(file.bytes);
    if (!decoded.ok) {
        result.error = "not a valid progress file (" + decoded.error + ")";
        return result;
    }
    result.ok = true;
    result.data = decoded.data;
    // Moved only after decoding, which reads these bytes through a span.
    result.bytes = std::move(file.bytes);
    return result;
}

bool write_save_file(const std::string& path, const SaveData& data, std::string& error) {
    return te::write_file_atomic(path, encode_save_data(data), &error);
}

bool write_save_file_keeping(const std::string& path, const std::string& backup,
                             const SaveData& data, std::string& error, std::string& backup_error) {
    return te::replace_file_keeping_previous(path, backup, encode_save_data(data), &error,
                                             &backup_error);
}
