/*
 * Cancels the pending reminder and schedules a new one with a random text. The cancel comes before
 * the check for texts, so a scene with an empty list ends up with no reminder at all.
 */
#include "frontend/notification_script.h"

#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/services/services.h"

void NotificationScript::on_start() {
    te::NotificationService& notifications = te::Services::of(engine()).notifications();
    notifications.cancel(kReminderId);
    if (Notifications.empty()) {
        te::log_warning(
            "NotificationScript: no reminder texts are set in the scene; no reminder "
            "is scheduled");
        return;
    }
    te::LocalNotification reminder;
    // The same id as in the cancel above, so that the next start can find this reminder and
    // replace it.
    reminder.id = kReminderId;
    reminder.delay = kFirstDelay;
    reminder.repeat_interval = kRepeatEvery;
    reminder.title = te::product_name();
    const int count = static_cast<int>(Notifications.size());
    // Relies on random_range leaving out its upper bound: with 3 texts the last valid index is 2.
    // The empty check above keeps count at 1 or more.
    reminder.text = Notifications[static_cast<size_t>(te::random_range(0, count))];
    reminder.color = {255, 68, 68, 255};
    reminder.sound = true;
    reminder.vibrate = true;
    reminder.lights = true;
    reminder.large_icon = "";
    notifications.schedule(reminder);
}

void NotificationScript::register_type(te::Registry& registry) {
    registry.component<NotificationScript>("NotificationScript")
        .field("Notifications", &NotificationScript::Notifications)
        .op("RegisterForNotif", &NotificationScript::RegisterForNotif)
        .op("ScheduleNotification", &NotificationScript::ScheduleNotification);
}
