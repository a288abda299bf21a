/*
 * Turns a measured frame time into the one the game counts: 0.25 s becomes 0.1 s.
 */
#include "platform/core/time.h"

#include <fmt/format.h>

#include "platform/core/log.h"

namespace te {

float FramePace::frame_time(double measured_seconds) {
    // Written as a negation so that NaN, too, counts as no time.
    if (!(measured_seconds > 0)) return 0.0f;
    if (measured_seconds <= kMaxFrameTime) return static_cast<float>(measured_seconds);
    if (!slowed_) {
        slowed_ = true;
        log_warning(fmt::format(
            "A frame took {:.0f} ms, more than {:.0f} ms: the game runs slower than real time "
            "while frames are this slow.",
            measured_seconds * 1e3, kMaxFrameTime * 1e3));
    }
    return kMaxFrameTime;
}

}  // namespace te
