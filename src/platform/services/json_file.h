#pragma once
// Small JSON files of the services (reminders, leaderboards) in the data folder: read with a
// clear line for a broken file, written atomically so a crash leaves the old or the new text.
#include <optional>
#include <string>

#include "platform/core/registry.h"

namespace te {

// These files hold a few small records: anything larger or deeper is not one of them.
inline constexpr std::size_t kMaxDataJsonSize = std::size_t{1} * 1024 * 1024;
inline constexpr int kMaxDataJsonDepth = 16;

// The parsed file; an empty object when there is none. A broken file (not JSON, not an
// object, larger than kMaxDataJsonSize or nested deeper than kMaxDataJsonDepth) is moved aside
// to "<path>.bad" (so nothing the player had is overwritten), logged with `what` naming it, and
// read as an empty object. nullopt when the file cannot be read at all (no permission, not a
// regular file) or the broken file could not be moved: then nothing may be written over it.
std::optional<Json> read_json_file(const std::string& path, const std::string& what);

// A value as a log line shows it: at most about 120 characters.
std::string json_excerpt(const Json& value);

// Writes the whole file through a temporary and a rename. Logs and returns false on failure.
bool write_json_file(const std::string& path, const Json& content, const std::string& what);

}  // namespace te
