#pragma once
// Small JSON files of the services (reminders, leaderboards) in the data folder: read with a
// clear line for a broken file, written atomically so a crash leaves the old or the new text.
#include <optional>
#include <string>

#include "platform/core/registry.h"

namespace te {

// The parsed file; an empty object when there is none. A file that cannot be read or is not
// a JSON object is moved aside to "<path>.bad" (so nothing the player had is overwritten),
// logged with `what` naming it, and read as an empty object. nullopt only when the broken
// file could not be moved: then nothing may be written over it.
std::optional<Json> read_json_file(const std::string& path, const std::string& what);

// Writes the whole file through a temporary and a rename. Logs and returns false on failure.
bool write_json_file(const std::string& path, const Json& content, const std::string& what);

}  // namespace te
