#include "platform/core/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace te {
namespace fs = std::filesystem;

namespace {
std::mutex g_mutex;
std::string g_data_dir;
int g_reachable = -1;  // -1: from the environment

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}
}  // namespace

const std::string& product_name() {
    static const std::string name = "TycoonExpress";
    return name;
}

std::string data_dir() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_data_dir.empty()) return g_data_dir;
    }
    if (const char* env = std::getenv("TYCOON_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / product_name()).string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / product_name()).string();
}

void set_data_dir(const std::string& dir) {
    std::lock_guard lock(g_mutex);
    g_data_dir = dir;
}

std::string data_path(const std::string& file_name) {
    const std::string dir = data_dir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!dir.empty() && dir.back() == '/') return dir + file_name;
    return dir + "/" + file_name;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        set_error(error, std::string("cannot open: ") + std::strerror(errno));
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        set_error(error, "read failed");
        return std::nullopt;
    }
    return bytes;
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
}  // namespace

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        set_error(error, std::string("cannot create: ") + std::strerror(errno));
        return false;
    }
    const bool ok = write_fd(fd, bytes, error);
    if (::close(fd) != 0 && ok) {
        set_error(error, std::string("close failed: ") + std::strerror(errno));
        return false;
    }
    return ok;
}

bool write_file_atomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       std::string* error) {
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        set_error(error, std::string("cannot create ") + tmp + ": " + std::strerror(errno));
        return false;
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
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        set_error(error, std::string("rename failed: ") + std::strerror(errno));
        ok = false;
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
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

bool internet_reachable() {
    {
        std::lock_guard lock(g_mutex);
        if (g_reachable >= 0) return g_reachable == 1;
    }
    const char* off = std::getenv("TYCOON_OFFLINE");
    return !(off && std::strcmp(off, "1") == 0);
}

void set_internet_reachable(bool reachable) {
    std::lock_guard lock(g_mutex);
    g_reachable = reachable ? 1 : 0;
}

}  // namespace te
