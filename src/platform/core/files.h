#pragma once
// The persistent data folder and small file helpers. Process-wide settings, set once at
// start-up from the command line or the environment.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace te {

// Product name: also the name of the data folder under the XDG data home.
const std::string& product_name();

// Resolution order: set_data_dir() (the --data-dir option), the TYCOON_DATA_DIR
// environment variable, $XDG_DATA_HOME/<product>, $HOME/.local/share/<product>.
std::string data_dir();
void set_data_dir(const std::string& dir);  // empty text resets to the default order
// The data folder joined with a file name by the platform's rule; creates the folder.
std::string data_path(const std::string& file_name);

bool file_exists(const std::string& path);
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path,
                                                   std::string* error = nullptr);
// Creates or truncates the file and writes the bytes; false with a reason on failure.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string* error = nullptr);
// Writes a temporary file next to `path`, flushes it and renames it over `path`, so a crash
// or a full disk never leaves a truncated file at `path`.
bool write_file_atomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       std::string* error = nullptr);
bool delete_file(const std::string& path, std::string* error = nullptr);
bool rename_file(const std::string& from, const std::string& to, std::string* error = nullptr);
bool copy_file(const std::string& from, const std::string& to, std::string* error = nullptr);

// Internet reachability is a setting (TYCOON_OFFLINE=1 or set_internet_reachable(false)); the
// game never probes the network.
bool internet_reachable();
void set_internet_reachable(bool reachable);

}  // namespace te
