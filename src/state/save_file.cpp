#include "state/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/files.h"

namespace {

std::string errno_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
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

bool write_save_file(const std::string& path, const SaveData& data, std::string& error) {
    const std::vector<std::uint8_t> bytes = encode_save_data(data);
    return te::write_file_atomic(path, bytes, &error);
}
