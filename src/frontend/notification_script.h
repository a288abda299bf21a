#pragma once
// Schedules the daily reminder each time its scene starts: one hour after the start, then
// every day, replacing the reminder an earlier start left pending.
#include <string>
#include <vector>

#include "platform/core/component.h"

class NotificationScript : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    static constexpr int kReminderId = 1;
    static constexpr double kFirstDelay = 3600;    // seconds
    static constexpr double kRepeatEvery = 86400;  // seconds

    std::vector<std::string> Notifications;  // one is picked at random for each schedule

    void on_start() override;
    void RegisterForNotif() {}
    void ScheduleNotification() {}
};
