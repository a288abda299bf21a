/*
 * Finds the folders for the log and screenshots from environment variables and the desktop's
 * user-dirs.dirs file, and picks file names in them. Lookups fall from one source to the next,
 * with an empty string meaning "not found". The folder and rename calls take an error_code, so a
 * file system error there does not throw.
 */
#include "platform/core/user_dirs.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "platform/core/files.h"

namespace te {
namespace fs = std::filesystem;

namespace {

// An unset or empty HOME gives ".", which makes the paths built on it relative to the working
// directory.
std::string home() {
    const char* h = std::getenv("HOME");
    return h && *h ? h : ".";
}

// An XDG variable, used only when it holds an absolute path (as the base-directory rules say).
std::string xdg(const char* name) {
    const char* v = std::getenv(name);
    if (v && *v && fs::path(v).is_absolute()) return v;
    return "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs: a quoted value, "$HOME/" or "/" first.
std::string from_user_dirs() {
    std::string config = xdg("XDG_CONFIG_HOME");
    if (config.empty()) config = home() + "/.config";
    const auto text = read_text_file(config + "/user-dirs.dirs", nullptr, 64 * std::size_t{1024});
    if (!text) return "";
    std::string_view rest = *text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
        // The length test rejects a line that is just the key: its opening quote would also pass
        // as the closing one, and the length computed below would wrap around.
        if (!line.starts_with(key) || !line.ends_with('"') || line.size() < key.size() + 1)
            continue;
        std::string_view value = line.substr(key.size(), line.size() - key.size() - 1);
        // Dropping the five characters of "$HOME" keeps the slash: with HOME=/home/me,
        // "$HOME/Pictures" becomes "/home/me/Pictures".
        if (value.starts_with("$HOME")) return home() + std::string(value.substr(5));
        if (value.starts_with('/')) return std::string(value);
        // The first matching line decides; a relative value ends the search.
        return "";
    }
    return "";
}

}  // namespace

std::string state_dir() {
    const std::string base = xdg("XDG_STATE_HOME");
    return ((base.empty() ? fs::path(home()) / ".local" / "state" : fs::path(base)) /
            product_name())
        .string();
}

std::string pictures_dir() {
    std::string dir = xdg("XDG_PICTURES_DIR");
    if (dir.empty()) dir = from_user_dirs();
    if (dir.empty()) return "";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return "";
    // Compares the folders themselves rather than their spelling, so a link to the home folder is
    // caught too.
    if (fs::equivalent(dir, home(), ec)) return "";
    return dir;
}

std::string rotate_logs(const std::string& dir, const std::string& stem, int keep) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    auto name = [&](int n) {
        return (fs::path(dir) / (n == 0 ? stem + ".txt" : stem + "." + std::to_string(n) + ".txt"))
            .string();
    };
    // The oldest goes first, then the rest move from the highest number down, so no rename lands
    // on a log still to be moved. With keep = 3: .2 is removed, .1 becomes .2, and the plain one
    // becomes .1.
    fs::remove(name(keep - 1), ec);
    for (int n = keep - 2; n >= 0; --n)
        if (name_taken(name(n))) fs::rename(name(n), name(n + 1), ec);
    return name(0);
}

std::string screenshot_path(const std::string& data_dir) {
    std::string dir = pictures_dir();
    if (dir.empty()) dir = data_dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &tm);
    const std::string base = (fs::path(dir) / ("tycoon-express-" + std::string(stamp))).string();
    std::string path = base + ".png";
    for (int n = 2; name_taken(path); ++n)
        path = base + "-" + std::to_string(n) + ".png";
    return path;
}

}  // namespace te
