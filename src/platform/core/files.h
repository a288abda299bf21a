#pragma once
// The persistent data folder's default and small file helpers. Which data folder a run uses
// is its engine's (EngineConfig::data_dir); what runs without an engine is handed one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace te {

// Product name: also the name of the data folder under the XDG data home.
const std::string& product_name();

// The data folder when none is named (the --data-dir option names one): the TYCOON_DATA_DIR
// environment variable, else $XDG_DATA_HOME/<product>, else $HOME/.local/share/<product>.
std::string default_data_dir();
// `dir` joined with a file name by the platform's rule; creates the folder.
std::string data_path(const std::string& dir, const std::string& file_name);

bool file_exists(const std::string& path);
// True when anything at all has that name: a file, a folder, even a dangling symlink.
bool name_taken(const std::string& path);

// Every file the game reads goes through read_regular_file: it reads regular files only
// (a folder, FIFO or device is refused at once, never waited on or read without end), and
// at most `max_size` bytes.
inline constexpr std::size_t kDefaultReadLimit = std::size_t{16} * 1024 * 1024;

struct FileContents {
    enum class Failure {
        none,
        missing,      // nothing has that name
        not_regular,  // a folder, FIFO, device or socket
        too_large,
        unreadable,  // no access, an I/O error, a path through a file
    };
    Failure failure = Failure::none;
    std::string error;  // the reason, without the path, unless ok()
    std::vector<std::uint8_t> bytes;

    bool ok() const { return failure == Failure::none; }
};
FileContents read_regular_file(const std::string& path, std::size_t max_size = kDefaultReadLimit);
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path,
                                                   std::string* error = nullptr,
                                                   std::size_t max_size = kDefaultReadLimit);
std::optional<std::string> read_text_file(const std::string& path, std::string* error = nullptr,
                                          std::size_t max_size = kDefaultReadLimit);
// Writes a fresh temporary file next to `path` (a unique name, created exclusively, so a
// planted symlink is never followed), syncs it and renames it over `path`, so a crash, a full
// disk or a file-size limit never leaves a cut file at `path`. A symlink at `path` is replaced,
// not written through. The first call ignores SIGXFSZ, so a size limit is a write error.
bool write_file_atomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       std::string* error = nullptr);
// As write_file_atomic, and the file it replaces is renamed to `previous` (over whatever was
// there) just before: one file written and synced, two renames, one folder sync. The
// temporary is synced before `path` is touched; on failure `path` is as it was. When the
// old file cannot become `previous` (say a folder has that name), `previous_error` says why
// and the new file is written all the same.
bool replace_file_keeping_previous(const std::string& path, const std::string& previous,
                                   const std::vector<std::uint8_t>& bytes, std::string* error,
                                   std::string* previous_error);
// Makes a file-size limit (ulimit -f) a write error (EFBIG) instead of a signal that ends the
// process; every writer of files calls it first. Once per process, unless SIGXFSZ is handled.
void ignore_file_size_signal();
// Removes temporaries that write_file_atomic(path, ...) left behind when it was killed.
void remove_stale_temporaries(const std::string& path);
bool delete_file(const std::string& path, std::string* error = nullptr);
bool rename_file(const std::string& from, const std::string& to, std::string* error = nullptr);
bool copy_file(const std::string& from, const std::string& to, std::string* error = nullptr);

}  // namespace te
