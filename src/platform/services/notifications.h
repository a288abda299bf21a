#pragma once
// Local notifications: a message the system shows after a delay and then at an interval,
// scheduled and cancelled by id. The game schedules its daily reminder this way.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace te {

// Accent colour, 0..255 per channel.
struct NotificationColor {
    int r = 255;
    int g = 255;
    int b = 255;
    int a = 255;
    friend bool operator==(const NotificationColor&, const NotificationColor&) = default;
};

struct LocalNotification {
    int id = 0;
    double delay = 0;            // seconds from now until it is first shown
    double repeat_interval = 0;  // seconds between later showings; 0 shows it once
    std::string title;
    std::string text;
    NotificationColor color;
    bool sound = true;
    bool vibrate = true;
    bool lights = true;
    std::string large_icon;  // empty: none
    friend bool operator==(const LocalNotification&, const LocalNotification&) = default;
};

class NotificationService {
  public:
    virtual ~NotificationService() = default;
    // Replaces a pending notification with the same id.
    virtual void schedule(const LocalNotification& notification) = 0;
    // Does nothing when none with this id is pending.
    virtual void cancel(int id) = 0;
    // Shows what has fallen due. The engine calls it about once a second of real time.
    virtual void deliver_due() {}
};

// A pending notification with the wall-clock time (seconds since the epoch) it is next due.
struct PendingNotification {
    LocalNotification notification;
    double due = 0;
    friend bool operator==(const PendingNotification&, const PendingNotification&) = default;
};

// Shows one notification on the desktop; false when no notification service is running.
using NotificationPresenter = std::function<bool(const LocalNotification&)>;

// The freedesktop notification service through libnotify (false when the game was built
// without it, there is no session bus, or nothing on it shows notifications).
bool show_desktop_notification(const LocalNotification& notification);

// Desktop: the pending notifications are kept in "Reminders.json" in the data folder, written
// whole through a temporary file and a rename, so a crash leaves the old or the new list. One
// that falls due while the game runs is shown by the presenter, or logged when that fails.
class DesktopNotifications final : public NotificationService {
  public:
    static constexpr const char* kFileName = "Reminders.json";
    using Clock = std::function<double()>;  // seconds since the epoch

    // The file goes in `data_dir`. Defaults: the system clock and show_desktop_notification.
    explicit DesktopNotifications(std::string data_dir, Clock clock = {},
                                  NotificationPresenter presenter = {});

    void schedule(const LocalNotification& notification) override;
    void cancel(int id) override;
    void deliver_due() override;

    // The file, and what it holds (empty when it is unreadable).
    std::string path() const;
    std::vector<PendingNotification> pending() const;

  private:
    // Reads the list, lets `change` edit it, writes it back when `change` says so.
    void update(const std::function<bool(std::vector<PendingNotification>&)>& change);

    std::string data_dir_;
    Clock clock_;
    NotificationPresenter presenter_;
    std::optional<double> next_due_;  // earliest due time in the file, when known
    bool read_ = false;               // the file was read once: next_due_ tells of it
};

// For tests: remembers every call and what is pending, shows nothing.
class RecordingNotifications final : public NotificationService {
  public:
    struct Call {
        enum class Kind { schedule, cancel } kind;
        int id = 0;
        LocalNotification notification;  // for schedule
    };
    std::vector<Call> calls;
    std::vector<LocalNotification> pending;

    void schedule(const LocalNotification& notification) override;
    void cancel(int id) override;
};

}  // namespace te
