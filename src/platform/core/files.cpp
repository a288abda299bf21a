#include "platform/core/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page keeps the data folder in the browser's IndexedDB; what was written reaches it only
// when the page copies it there (src/platform/web/pre.js).
// clang-format off
EM_JS(void, te_web_persist_data, (), {
    if (Module['tePersistData']) Module['tePersistData']();
});
// clang-format on
#endif

namespace te {
namespace fs = std::filesystem;

namespace {
void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}
}  // namespace

const std::string& product_name() {
    static const std::string name = "TycoonExpress";
    return name;
}

std::string default_data_dir() {
    if (const char* env = std::getenv("TYCOON_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / product_name()).string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / product_name()).string();
}

std::string data_path(const std::string& dir, const std::string& file_name) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!dir.empty() && dir.back() == '/') return dir + file_name;
    return dir + "/" + file_name;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool name_taken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

namespace {
std::string errno_text(const char* what, int e) {
    return std::string(what) + ": " + std::strerror(e);
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}
}  // namespace

FileContents read_regular_file(const std::string& path, std::size_t max_size) {
    using Failure = FileContents::Failure;
    FileContents r;
    auto fail = [&r](Failure failure, std::string text) {
        r.failure = failure;
        r.error = std::move(text);
        r.bytes.clear();
        return std::move(r);
    };
    // Non-blocking, so opening a FIFO returns at once and the check below refuses it.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        struct stat st {};
        if (e != ENOENT && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return fail(Failure::not_regular,
                        std::string("not a regular file (") + kind_of(st.st_mode) + ")");
        return fail(e == ENOENT ? Failure::missing : Failure::unreadable,
                    errno_text("cannot open", e));
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(Failure::unreadable, errno_text("cannot stat", errno));
    if (!S_ISREG(st.st_mode))
        return fail(Failure::not_regular,
                    std::string("not a regular file (") + kind_of(st.st_mode) + ")");
    const auto too_large = [&](const std::string& size) {
        return fail(Failure::too_large, "file is " + size + " bytes, more than the limit of " +
                                            std::to_string(max_size));
    };
    if (static_cast<std::uint64_t>(st.st_size) > max_size)
        return too_large(std::to_string(st.st_size));
    // Read to the end rather than trusting the size: the file may grow under us.
    r.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == r.bytes.size()) {
            if (done > max_size) return too_large("over " + std::to_string(max_size));
            r.bytes.resize(std::min(max_size + 1, done * 2 + 4096));
        }
        const ssize_t n = ::read(fd, r.bytes.data() + done, r.bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(Failure::unreadable, errno_text("cannot read", errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > max_size) return too_large("over " + std::to_string(max_size));
    r.bytes.resize(done);
    return r;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path, std::string* error,
                                                   std::size_t max_size) {
    FileContents r = read_regular_file(path, max_size);
    if (!r.ok()) {
        set_error(error, std::move(r.error));
        return std::nullopt;
    }
    return std::move(r.bytes);
}

std::optional<std::string> read_text_file(const std::string& path, std::string* error,
                                          std::size_t max_size) {
    auto bytes = read_file(path, error, max_size);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// A file-size limit would otherwise end the process in the middle of a write.
void ignore_file_size_signal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGXFSZ, SIG_IGN);
    });
}

namespace {
bool write_fd(int fd, const std::vector<std::uint8_t>& bytes, std::string* error) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            set_error(error, std::string("write failed: ") + std::strerror(errno));
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes a rename durable: the folder's entry is on disk too, not only the file's bytes.
void sync_folder_of(const std::string& path) {
#ifdef __EMSCRIPTEN__
    te_web_persist_data();
#endif
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir.assign(1, '.');  // not = ".": GCC 12 at -O3 warns wrongly on that
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

constexpr std::string_view kTempSuffix = ".tmp.";
constexpr std::size_t kTempRandomChars = 6;
}  // namespace

namespace {
// A fresh, synced temporary beside `path` holding `bytes`; its name, or empty with `error`.
std::string write_temporary(const std::string& path, const std::vector<std::uint8_t>& bytes,
                            std::string* error) {
    ignore_file_size_signal();
    // mkostemp creates the file with O_EXCL: an existing name, a symlink included, is never
    // opened, and two writers never share a temporary.
    std::string tmp = path + std::string(kTempSuffix) + std::string(kTempRandomChars, 'X');
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        set_error(error, std::string("cannot create ") + tmp + ": " + std::strerror(errno));
        return {};
    }
    bool ok = write_fd(fd, bytes, error);
    if (ok && ::fsync(fd) != 0) {
        set_error(error, std::string("sync failed: ") + std::strerror(errno));
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        set_error(error, std::string("close failed: ") + std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return {};
    }
    return tmp;
}

bool rename_into_place(const std::string& tmp, const std::string& path, std::string* error) {
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        set_error(error, std::string("rename failed: ") + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    sync_folder_of(path);
    return true;
}
}  // namespace

bool write_file_atomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       std::string* error) {
    const std::string tmp = write_temporary(path, bytes, error);
    return !tmp.empty() && rename_into_place(tmp, path, error);
}

bool replace_file_keeping_previous(const std::string& path, const std::string& previous,
                                   const std::vector<std::uint8_t>& bytes, std::string* error,
                                   std::string* previous_error) {
    // The new bytes are whole on disk before anything moves; a full disk changes nothing.
    const std::string tmp = write_temporary(path, bytes, error);
    if (tmp.empty()) return false;
    // The file being replaced becomes `previous` by its name only: its bytes were synced when
    // it was written. Killed between the two renames, `path` is missing and `previous` holds
    // it whole, which a loader that falls back to `previous` reads as the state before.
    if (std::rename(path.c_str(), previous.c_str()) != 0 && errno != ENOENT)
        set_error(previous_error, std::string("rename failed: ") + std::strerror(errno));
    return rename_into_place(tmp, path, error);
}

void remove_stale_temporaries(const std::string& path) {
    const fs::path p(path);
    const std::string prefix = p.filename().string() + std::string(kTempSuffix);
    std::error_code ec;
    fs::directory_iterator it(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + kTempRandomChars && name.rfind(prefix, 0) == 0)
            ::unlink(it->path().c_str());  // a symlink goes, never what it points at
    }
}

bool delete_file(const std::string& path, std::string* error) {
    std::error_code ec;
    if (!fs::remove(path, ec) || ec) {
        set_error(error, ec ? ec.message() : "no such file");
        return false;
    }
    return true;
}

bool rename_file(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        set_error(error, ec.message());
        return false;
    }
    return true;
}

bool copy_file(const std::string& from, const std::string& to, std::string* error) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        set_error(error, ec.message());
        return false;
    }
    return true;
}

}  // namespace te
