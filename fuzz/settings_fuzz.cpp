// Fuzz target: the settings folder's "settings.json" as the game reads it at start, then
// written back as the settings panel would and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_file.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/services/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        te::Log::set_stderr_enabled(false);
        return true;
    }();
    (void)ready;
    const std::string path = fuzz::put_file("settings.json", data, size);
    const std::string aside = path + ".bad";
    std::filesystem::remove(aside);
    bool may_write = false;
    const te::Settings read = te::load_settings_file(path, &may_write);
    if (!may_write) std::abort();  // a regular, readable file: taken or moved aside
    if (!te::file_exists(path)) {
        // Refused: the defaults, and the player's file kept byte for byte beside it.
        if (read != te::Settings{}) std::abort();
        const auto kept = te::read_file(aside, nullptr, size + 1);
        if (!kept || kept->size() != size || !std::equal(kept->begin(), kept->end(), data))
            std::abort();
        return 0;
    }
    // What is taken is what the game could have written: it is written and read back the same
    // (volumes are kept in whole percent, so once written they stay as they are).
    std::string error;
    const auto once = te::settings_from_json(te::settings_to_json(read), error);
    if (!once) std::abort();
    if (!te::save_settings_file(path, *once)) std::abort();
    if (te::load_settings_file(path) != *once) std::abort();
    if (te::file_exists(aside)) std::abort();
    return 0;
}
