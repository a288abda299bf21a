#include "platform/services/json_file.h"

#include <string_view>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace te {

std::optional<Json> read_json_file(const std::string& path, const std::string& what) {
    if (!file_exists(path)) return Json::object();
    std::string error;
    const auto bytes = read_file(path, &error);
    if (bytes) {
        Json parsed = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
        if (parsed.is_object()) return parsed;
        error = parsed.is_discarded() ? "not valid JSON" : "not a JSON object";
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
