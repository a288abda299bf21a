#pragma once
// JSON text from outside the program (scene files, the data folder's files, recordings): one
// strict parser, so a hostile file is refused with a reason instead of exhausting the stack.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/registry.h"

namespace te {

// Parses one whole document. Refuses (nullopt, `error` says why, without a file name) a syntax
// error, a number too large for a double, a NUL byte, bytes after the document, and nesting
// deeper than `max_depth` levels: everything that later walks a value (copies, comparisons,
// dump) recurses once per level.
std::optional<Json> parse_json_text(std::string_view text, int max_depth, std::string& error);

}  // namespace te
