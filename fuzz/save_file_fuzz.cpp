// Fuzz target: the progress-file reader, on any bytes a file could hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "state/save_data.h"
#include "state/save_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxSaveFileSize) return -1;  // the file reader refuses these unread
    const SaveDecodeResult read = decode_save_data(std::span<const std::uint8_t>(data, size));
    // What reads back must write and read back to the same record.
    if (read.ok) {
        const SaveDecodeResult again = decode_save_data(encode_save_data(read.data));
        if (!again.ok || again.data.Level != read.data.Level ||
            again.data.Coins != read.data.Coins || again.data.RemoveAds != read.data.RemoveAds)
            std::abort();
    } else if (read.error.empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
