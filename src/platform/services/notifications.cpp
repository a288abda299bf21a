/*
 * Keeps pending notifications in a JSON file and shows each one once the clock reaches its due
 * time. Scheduling, cancelling and delivering share one path: they hand an edit to update, which
 * reads the file, applies the edit, writes the list back if the edit reports a change, and keeps
 * the earliest due time in memory. After the first read, delivery compares the clock with that
 * time and ends without touching the disk when nothing is due. Entries read back are checked field
 * by field, and a malformed one is dropped alone.
 */
#include "platform/services/notifications.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/services/json_file.h"

namespace te {
namespace {

constexpr const char* kWhat = "reminder file";

// Wall-clock time rather than a steady clock: due times are stored in the file and must still mean
// the same moment in a later run.
double system_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A finite, non-negative number of seconds; anything else counts as 0.
double seconds_or_zero(double s) {
    return std::isfinite(s) && s > 0 ? s : 0.0;
}

// The keys must match those from_json asks for. It requires each of them, so a key renamed here
// alone would make stored entries count as malformed on the next read.
Json to_json(const PendingNotification& p) {
    const LocalNotification& n = p.notification;
    return Json{{"id", n.id},
                {"due", p.due},
                {"delay", n.delay},
                {"repeat_interval", n.repeat_interval},
                {"title", n.title},
                {"text", n.text},
                {"color", Json::array({n.color.r, n.color.g, n.color.b, n.color.a})},
                {"sound", n.sound},
                {"vibrate", n.vibrate},
                {"lights", n.lights},
                {"large_icon", n.large_icon}};
}

// A whole number of the JSON text within [lo, hi]: not 1.5, not 1e20, not "7".
template <class T>
bool whole(const Json& j, const char* key, T lo, T hi, T& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    // Non-negative numbers from JSON text are held as unsigned, and a huge one would wrap if read
    // as int64, so the two kinds are compared separately. The unsigned branch does not test `lo`,
    // which holds while callers pass a `lo` of 0 or less. With 0..255, both 256 and -1 are
    // refused.
    if (it->is_number_unsigned() ? it->get<std::uint64_t>() > static_cast<std::uint64_t>(hi)
                                 : it->get<std::int64_t>() < lo || it->get<std::int64_t>() > hi)
        return false;
    out = it->get<T>();
    return true;
}

bool number(const Json& j, const char* key, double& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return false;
    out = it->get<double>();
    return std::isfinite(out);
}

bool text(const Json& j, const char* key, std::string& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool flag(const Json& j, const char* key, bool& out) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

// One notification as to_json writes it, every field of its type; nullopt for anything else.
std::optional<PendingNotification> from_json(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    PendingNotification p;
    LocalNotification& n = p.notification;
    constexpr int kIntMax = std::numeric_limits<int>::max();
    if (!whole(j, "id", -kIntMax - 1, kIntMax, n.id) || !number(j, "due", p.due) ||
        !number(j, "delay", n.delay) || !number(j, "repeat_interval", n.repeat_interval) ||
        !text(j, "title", n.title) || !text(j, "text", n.text) || !flag(j, "sound", n.sound) ||
        !flag(j, "vibrate", n.vibrate) || !flag(j, "lights", n.lights) ||
        !text(j, "large_icon", n.large_icon))
        return std::nullopt;
    n.delay = seconds_or_zero(n.delay);
    n.repeat_interval = seconds_or_zero(n.repeat_interval);
    const auto c = j.find("color");
    // The size test has to come before the indexing below, which does no bounds check on a const
    // array.
    if (c == j.end() || !c->is_array() || c->size() != 4) return std::nullopt;
    // whole() looks values up by key, so the four array elements are given names to pass through
    // the same range check as `id`.
    const Json channels = {{"r", (*c)[0]}, {"g", (*c)[1]}, {"b", (*c)[2]}, {"a", (*c)[3]}};
    if (!whole(channels, "r", 0, 255, n.color.r) || !whole(channels, "g", 0, 255, n.color.g) ||
        !whole(channels, "b", 0, 255, n.color.b) || !whole(channels, "a", 0, 255, n.color.a))
        return std::nullopt;
    return p;
}

std::vector<PendingNotification> parse(const Json& file, const std::string& path) {
    std::vector<PendingNotification> out;
    const auto it = file.find("notifications");
    // The normal case for a missing file, which read_json_file turns into an empty object; no
    // warning is due.
    if (it == file.end()) return out;
    if (!it->is_array()) {
        log_warning("The " + std::string(kWhat) + " " + path +
                    " has no list of notifications; ignoring it");
        return out;
    }
    for (const Json& entry : *it) {
        if (auto p = from_json(entry)) {
            out.push_back(std::move(*p));
        } else {
            log_warning("The " + std::string(kWhat) + " " + path +
                        " holds a malformed notification; dropping it: " + json_excerpt(entry));
        }
    }
    return out;
}

Json to_file(const std::vector<PendingNotification>& list) {
    Json a = Json::array();
    for (const auto& p : list)
        a.push_back(to_json(p));
    return Json{{"notifications", std::move(a)}};
}

}  // namespace

// An empty std::function throws when called, so an empty clock or presenter is replaced here. The
// file is not touched until the first call that needs it.
DesktopNotifications::DesktopNotifications(std::string data_dir, Clock clock,
                                           NotificationPresenter presenter)
    : data_dir_(std::move(data_dir)),
      clock_(clock ? std::move(clock) : Clock(system_seconds)),
      presenter_(presenter ? std::move(presenter)
                           : NotificationPresenter(show_desktop_notification)) {}

std::string DesktopNotifications::path() const {
    return data_path(data_dir_, kFileName);
}

std::vector<PendingNotification> DesktopNotifications::pending() const {
    const std::string p = path();
    const auto file = read_json_file(p, kWhat);
    return file ? parse(*file, p) : std::vector<PendingNotification>{};
}

void DesktopNotifications::update(
    const std::function<bool(std::vector<PendingNotification>&)>& change) {
    const std::string p = path();
    // Both are set before the read. If the file is out of reach, deliver_due then sees nothing due
    // and does not try again each second; the next schedule or cancel reads it anew.
    read_ = true;
    next_due_.reset();
    const auto file = read_json_file(p, kWhat);
    if (!file) return;  // a broken file that could not be moved aside stays untouched
    std::vector<PendingNotification> list = parse(*file, p);
    if (change(list)) write_json_file(p, to_file(list), kWhat);
    // Taken from the list after the edit. Due times 50, 30, 40 give 50, 30, 30; an empty list
    // leaves no due time.
    for (const auto& n : list)
        next_due_ = std::min(next_due_.value_or(n.due), n.due);
}

void DesktopNotifications::schedule(const LocalNotification& notification) {
    const double now = clock_();
    // Removing the old entry before adding the new one keeps one entry per id. At time 1000 a
    // delay of 60 gives due 1060, while -5 counts as 0 and is due at the next delivery. The stored
    // copy is cleaned too, since JSON writes NaN as null and from_json would refuse it.
    update([&](std::vector<PendingNotification>& list) {
        std::erase_if(list, [&](const auto& p) { return p.notification.id == notification.id; });
        PendingNotification p{notification, now + seconds_or_zero(notification.delay)};
        p.notification.delay = seconds_or_zero(notification.delay);
        p.notification.repeat_interval = seconds_or_zero(notification.repeat_interval);
        list.push_back(std::move(p));
        return true;
    });
}

void DesktopNotifications::cancel(int id) {
    update([&](std::vector<PendingNotification>& list) {
        // Reports a change only if something was removed, so an unknown id causes no write.
        return std::erase_if(list, [&](const auto& p) { return p.notification.id == id; }) > 0;
    });
}

void DesktopNotifications::deliver_due() {
    const double now = clock_();
    // The file is read again only when something in it may have fallen due (this runs every
    // second).
    if (read_ && (!next_due_ || now < *next_due_)) return;
    update([&](std::vector<PendingNotification>& list) {
        bool changed = false;
        for (auto it = list.begin(); it != list.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            const LocalNotification& n = it->notification;
            const std::string line = "Notification " + std::to_string(n.id);
            // A failed showing is logged but still counts as delivered: the entry moves on or is
            // erased either way, and is not retried.
            if (presenter_(n)) {
                log_info(line + " shown: " + n.title + " - " + n.text);
            } else {
                log_info(line + " (no notification service running): " + n.title + " - " + n.text);
            }
            changed = true;
            if (n.repeat_interval > 0) {
                // Showings missed while the game was not running are not made up for.
                const double missed = std::floor((now - it->due) / n.repeat_interval);
                // Moves to the first slot after `now` in the old rhythm. Due 100, interval 30, now
                // 175: two slots were missed, so due grows by 90 to 190.
                it->due += (missed + 1) * n.repeat_interval;
                ++it;
            } else {
                it = list.erase(it);
            }
        }
        return changed;
    });
}

// Replaces by id as the desktop class does, but keeps delay and interval exactly as given.
void RecordingNotifications::schedule(const LocalNotification& notification) {
    calls.push_back({Call::Kind::schedule, notification.id, notification});
    std::erase_if(pending, [&](const auto& n) { return n.id == notification.id; });
    pending.push_back(notification);
}

void RecordingNotifications::cancel(int id) {
    calls.push_back({Call::Kind::cancel, id, {}});
    std::erase_if(pending, [&](const auto& n) { return n.id == id; });
}

}  // namespace te
