#include "platform/services/json_file.h"

#include <string_view>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"

namespace te {

std::optional<Json> read_json_file(const std::string& path, const std::string& what) {
    using Failure = FileContents::Failure;
    FileContents file = read_regular_file(path, kMaxDataJsonSize);
    std::string error;
    switch (file.failure) {
        case Failure::missing:
            return Json::object();
        case Failure::not_regular:
        case Failure::unreadable:
            // Not broken, only out of reach (no permission, a folder in its place): what the
            // player had stays where it is, and nothing is written over it.
            log_error("Cannot read the " + what + " " + path + " (" + file.error +
                      "); leaving it as it is and not saving it");
            return std::nullopt;
        case Failure::too_large:
            error = file.error;
            break;
        case Failure::none: {
            const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()),
                                        file.bytes.size());
            std::optional<Json> parsed = parse_json_text(text, kMaxDataJsonDepth, error);
            if (parsed && parsed->is_object()) return parsed;
            if (parsed) {
                error = "not a JSON object";
            } else if (error.rfind("[json.exception", 0) == 0) {
                error = "not valid JSON";  // the library's own wording adds nothing a player needs
            } else {
                error = "not valid JSON: " + error;  // nested too deep, a NUL byte
            }
            break;
        }
    }
    const std::string aside = path + ".bad";
    std::string move_error;
    if (!rename_file(path, aside, &move_error)) {
        log_error("The " + what + " " + path + " is unreadable (" + error +
                  ") and could not be moved aside: " + move_error);
        return std::nullopt;
    }
    log_warning("The " + what + " " + path + " is unreadable (" + error + "); moved it to " +
                aside + " and started afresh");
    return Json::object();
}

std::string json_excerpt(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 120) text = text.substr(0, 120) + "...";
    return text;
}

bool write_json_file(const std::string& path, const Json& content, const std::string& what) {
    // Invalid UTF-8 from scene data must not throw halfway through a save.
    const std::string text = content.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    std::string error;
    if (!write_file_atomic(path, std::vector<std::uint8_t>(text.begin(), text.end()), &error)) {
        log_error("Could not write the " + what + " " + path + ": " + error);
        return false;
    }
    return true;
}

}  // namespace te
