// The fuzz targets whose readers take a file: the input goes into one file per process, in a
// fresh folder under the system's temporary folder, rewritten for every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

inline const std::string& scratch_folder() {
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / "te-fuzz-XXXXXX").string();
        if (::mkdtemp(d.data()) == nullptr) std::abort();
        return d;
    }();
    return dir;
}

// Writes the input to `name` in the scratch folder, over what was there; returns its path.
inline std::string put_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch_folder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) std::abort();
    return path;
}

}  // namespace fuzz
