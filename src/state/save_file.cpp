#include "state/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string errno_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::string parent_folder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

SaveFileRead read_save_file(const std::string& path) {
    SaveFileRead result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno_text("cannot open");
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.error = errno_text("cannot stat");
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = "not a regular file";
        ::close(fd);
        return result;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxSaveFileSize) {
        result.error = "file is " + std::to_string(st.st_size) +
                       " bytes, far larger than a progress file (limit " +
                       std::to_string(kMaxSaveFileSize) + ")";
        ::close(fd);
        return result;
    }
    // Read to the end rather than trusting the size: the file may change under us.
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.error = errno_text("cannot read");
            ::close(fd);
            return result;
        }
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > kMaxSaveFileSize) {
            result.error = "file is far larger than a progress file";
            ::close(fd);
            return result;
        }
    }
    ::close(fd);

    SaveDecodeResult decoded = decode_save_data(bytes);
    if (!decoded.ok) {
        result.error = "not a valid progress file (" + decoded.error + ")";
        return result;
    }
    result.ok = true;
    result.data = decoded.data;
    return result;
}

bool write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                           std::string& error) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno_text(("cannot create " + temp).c_str());
        return false;
    }
    if (!write_all(fd, bytes)) {
        error = errno_text(("cannot write " + temp).c_str());
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // Flushed before the rename, or a crash could leave the new name on empty content.
    if (::fsync(fd) != 0) {
        error = errno_text(("cannot flush " + temp).c_str());
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        error = errno_text(("cannot close " + temp).c_str());
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno_text(("cannot rename " + temp + " to " + path).c_str());
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; failing here is not worth failing the save for.
    const int dir = ::open(parent_folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool write_save_file(const std::string& path, const SaveData& data, std::string& error) {
    const std::vector<std::uint8_t> bytes = encode_save_data(data);
    return write_file_atomically(path, bytes, error);
}
