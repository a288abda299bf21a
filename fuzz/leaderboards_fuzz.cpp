// Fuzz target: the data folder's "Leaderboards.json" as the desktop social service reads it
// when a score is posted, and the file it writes back read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/services/social.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        te::Log::set_stderr_enabled(false);
        return true;
    }();
    (void)ready;
    fuzz::put_file(te::DesktopSocial::kFileName, data, size);
    te::DesktopSocial social(fuzz::scratch_folder(), [] { return true; });
    social.authenticate({});
    int answers = 0;
    for (const char* board : {"CgkI_level", "CgkI_level"})
        social.report_score(1234, board, [&answers](bool) { ++answers; });
    if (answers != 2) std::abort();  // every post is answered, whatever the file held
    return 0;
}
