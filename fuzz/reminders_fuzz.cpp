// Fuzz target: the data folder's "Reminders.json" as the desktop notifications read it at
// start, then a reminder scheduled, one cancelled and the due ones delivered over it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/services/notifications.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        te::Log::set_stderr_enabled(false);
        return true;
    }();
    (void)ready;
    fuzz::put_file(te::DesktopNotifications::kFileName, data, size);
    double now = 1e9;
    te::DesktopNotifications notes(
        fuzz::scratch_folder(), [&now] { return now; },
        [](const te::LocalNotification&) { return false; });
    for (const te::PendingNotification& p : notes.pending()) {
        // What is taken is what the game could have written.
        const te::NotificationColor& c = p.notification.color;
        if (c.r < 0 || c.r > 255 || c.g < 0 || c.g > 255 || c.b < 0 || c.b > 255 || c.a < 0 ||
            c.a > 255 || p.notification.delay < 0 || p.notification.repeat_interval < 0)
            std::abort();
    }
    te::LocalNotification n;
    n.id = 7;
    n.delay = 5;
    n.title = "t";
    notes.schedule(n);
    notes.cancel(3);
    now += 3600;
    notes.deliver_due();
    return 0;
}
