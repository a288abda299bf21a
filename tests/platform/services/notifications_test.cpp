/*
 * Runs the desktop reminder service against a temporary folder, with a clock and a notification
 * daemon that the tests control. Scheduled reminders go to a file, and deliver_due hands those
 * whose time has come to the show callback. Most checks open a second service on the same folder,
 * so they see what reached the file and not what the first object remembers. The last test kills
 * real child processes while they write, to show that the file is replaced whole.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/services/notifications.h"
#include "support/temp_folder.h"

namespace te {
namespace {

// Fields not named here keep their defaults, so two reminders built from the same arguments
// compare equal and can serve as expected values.
LocalNotification reminder(int id, double delay, double repeat, std::string text = "Come back") {
    LocalNotification n;
    n.id = id;
    n.delay = delay;
    n.repeat_interval = repeat;
    n.title = "TycoonExpress";
    n.text = std::move(text);
    n.color = {255, 68, 68, 255};
    return n;
}

class DesktopNotificationsTest : public ::testing::Test {
  protected:
    DesktopNotificationsTest() { Log::set_stderr_enabled(false); }
    ~DesktopNotificationsTest() override { Log::set_stderr_enabled(true); }
    // Each call gives a new service on the same folder, as a restart would. The callbacks read
    // now_ and daemon_ through the fixture, so a change to either reaches services that already
    // exist.
    DesktopNotifications service() {
        return DesktopNotifications(
            data_.str(), [this] { return now_; },
            [this](const LocalNotification& n) {
                // Recorded before the answer is given, so shown_ holds failed attempts too.
                shown_.push_back(n.text);
                return daemon_;
            });
    }

    test::TempFolder data_;
    ScopedMemoryLog log_;
    double now_ = 1'000'000;
    bool daemon_ = true;
    std::vector<std::string> shown_;
};

TEST_F(DesktopNotificationsTest, ScheduleKeepsEverythingAndReplacesTheSameId) {
    DesktopNotifications notes = service();
    LocalNotification first = reminder(1, 3600, 86400, "first");
    first.sound = false;
    first.large_icon = "icon.png";
    notes.schedule(first);
    notes.schedule(reminder(2, 60, 0, "other"));
    now_ += 1800;
    notes.schedule(reminder(1, 3600, 86400, "second"));

    // The delay counts from the moment of scheduling, so the replaced reminder is due at 1,000,000
    // + 1,800 + 3,600 = 1,005,400, after the other one at 1,000,060.
    const auto pending = service().pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].notification, reminder(2, 60, 0, "other"));
    EXPECT_DOUBLE_EQ(pending[0].due, 1'000'060);
    EXPECT_EQ(pending[1].notification, reminder(1, 3600, 86400, "second"));
    EXPECT_DOUBLE_EQ(pending[1].due, 1'000'000 + 1800 + 3600);

    // Every field survives the file, the options included.
    notes.schedule(first);
    EXPECT_EQ(service().pending().back().notification, first);

    notes.cancel(1);
    notes.cancel(7);  // none pending: nothing happens
    ASSERT_EQ(service().pending().size(), 1u);
    EXPECT_EQ(service().pending()[0].notification.id, 2);
}

TEST_F(DesktopNotificationsTest, DueNotificationsAreShownOnceAndRepeatingOnesMoveOn) {
    DesktopNotifications notes = service();
    notes.schedule(reminder(1, 3600, 86400, "daily"));
    notes.schedule(reminder(2, 10, 0, "once"));
    now_ += 9;
    notes.deliver_due();
    EXPECT_TRUE(shown_.empty());

    // Now exactly 1,000,010, the due time of "once": a reminder is due at its second, not after
    // it. The second deliver_due must find nothing left to show.
    now_ += 1;
    notes.deliver_due();
    notes.deliver_due();
    EXPECT_EQ(shown_, std::vector<std::string>{"once"});
    ASSERT_EQ(service().pending().size(), 1u);

    // Three days later: shown once, not three times, and due again within the next day.
    now_ += 3 * 86400;
    // The clock is at 1,259,210, and "daily" has missed 1,003,600, 1,090,000 and 1,176,400. It is
    // shown once and moves on in whole intervals to 1,262,800, the first time still ahead, so it
    // keeps its hour of the day.
    notes.deliver_due();
    EXPECT_EQ(shown_, (std::vector<std::string>{"once", "daily"}));
    const double due = service().pending()[0].due;
    EXPECT_GT(due, now_);
    EXPECT_LE(due, now_ + 86400);
    EXPECT_DOUBLE_EQ(due, 1'000'000 + 3600 + 3 * 86400.0);
    EXPECT_TRUE(log_->contains("Notification 1 shown: TycoonExpress - daily"));
}

// A reminder that the callback could not show is written to the log and then removed like a shown
// one, so it does not come back at each delivery.
TEST_F(DesktopNotificationsTest, WithoutANotificationServiceTheReminderIsLogged) {
    daemon_ = false;
    DesktopNotifications notes = service();
    notes.schedule(reminder(1, 0, 0, "提醒"));
    notes.deliver_due();
    EXPECT_TRUE(log_->contains(LogLevel::info,
                               "Notification 1 (no notification service running): "
                               "TycoonExpress - 提醒"));
    EXPECT_TRUE(service().pending().empty());
}

TEST_F(DesktopNotificationsTest, ABrokenFileIsSetAsideAndTheScheduleGoesOn) {
    const std::string path = service().path();
    ASSERT_TRUE(write_file_atomic(path, {'{', 'x'}));
    DesktopNotifications notes = service();
    notes.schedule(reminder(1, 3600, 86400));
    EXPECT_EQ(service().pending().size(), 1u);
    EXPECT_EQ(*read_file(path + ".bad"), (std::vector<std::uint8_t>{'{', 'x'}));
    EXPECT_TRUE(log_->contains(LogLevel::warning, "The reminder file " + path +
                                                      " is unreadable (not valid JSON); moved "
                                                      "it to " +
                                                      path + ".bad and started afresh"));
}

// A writer killed at any moment leaves the old or the new list in the file, never a mix or
// a truncated one.
TEST_F(DesktopNotificationsTest, TheFileSurvivesAKillAtAnyMoment) {
    // Long texts make each write take long enough to be hit in the middle.
    const std::string a(200'000, 'a'), b(300'000, 'b');
    // Puts a complete list in the file before the first child starts; otherwise a kill ahead of
    // the first write would leave nothing pending and fail the round.
    service().schedule(reminder(1, 3600, 86400, a));
    // The fixed seed repeats the same pauses in each run, though where a kill lands still depends
    // on the scheduler.
    std::mt19937 random(13);
    std::uniform_int_distribution<int> pause_us(0, 20'000);
    int killed_while_writing = 0;
    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child writes b and a in turn until it is killed. Should it ever finish, _exit ends
        // it without running destructors, which would otherwise delete the folder it shares with
        // the parent.
        if (child == 0) {
            DesktopNotifications notes = service();
            for (int i = 0; i < 100'000; ++i)
                notes.schedule(reminder(1, 3600, 86400, i % 2 ? a : b));
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(pause_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that got through its loop exits normally and is not counted; the check after the
        // loop makes sure that at least one was really killed.
        if (WIFSIGNALED(status)) ++killed_while_writing;

        const auto pending = service().pending();
        ASSERT_EQ(pending.size(), 1u) << "round " << round;
        const std::string& text = pending[0].notification.text;
        EXPECT_TRUE(text == a || text == b) << "round " << round << ": " << text.size();
        // A half-written file would be set aside as broken, so a .bad file betrays a torn write.
        EXPECT_FALSE(file_exists(service().path() + ".bad")) << "round " << round;
    }
    EXPECT_GT(killed_while_writing, 0);
}

}  // namespace
}  // namespace te
