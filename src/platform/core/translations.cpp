/*
 * Swaps Chinese texts for English ones through a table that is read when first needed. tr()
 * returns its argument unless the language is "en" and the table has an entry, and english() fills
 * the table through read_table().
 */
#include "platform/core/translations.h"

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace te {

void Translations::set_language(const std::string& language) {
    if (language == language_) return;
    language_ = language;
    log_info("Language: " + language);
}

const std::string& Translations::tr(const std::string& text) {
    // The result may be a reference to the argument, so a caller passing a temporary must not keep
    // it.
    if (language_ != "en" || text.empty()) return text;
    const auto& table = english();
    auto it = table.find(text);
    return it == table.end() ? text : it->second;
}

const std::map<std::string, std::string>& Translations::english() {
    if (!loaded_) {
        // Set before reading, so a failed read is not tried again and warns once.
        loaded_ = true;
        const std::string path = engine_.config().content_dir + "/lang/en.json";
        std::string error;
        if (!read_table(path, english_, error))
            log_warning("The English texts are unusable (" + error + "); texts stay Chinese");
    }
    return english_;
}

bool Translations::read_table(const std::string& path, std::map<std::string, std::string>& out,
                              std::string& error) {
    out.clear();
    const FileContents file = read_regular_file(path, std::size_t{4} * 1024 * 1024);
    if (!file.ok()) {
        error = path + ": " + file.error;
        return false;
    }
    // Exceptions are off; bad syntax gives a discarded value, tested next.
    const Json json = Json::parse(file.bytes.begin(), file.bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("en") ||
        !json["en"].is_object()) {
        error = path + ": not a JSON object with an \"en\" object";
        return false;
    }
    for (const auto& [zh, en] : json["en"].items()) {
        if (!en.is_string()) {
            error = path + ": the entry for \"" + zh + "\" is not a text";
            // One bad entry empties the table, so a failure leaves no partial result.
            out.clear();
            return false;
        }
        out.emplace(zh, en.get<std::string>());
    }
    return true;
}

}  // namespace te
