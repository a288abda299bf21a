#include "platform/services/services.h"

#include "platform/core/translations.h"

namespace te {

Services::Services(Engine& engine)
    : engine_(engine),
      // A reminder is shown in the player's language when it falls due; the file keeps it as
      // the game wrote it.
      notifications_(std::make_unique<DesktopNotifications>(
          engine.data_dir(), DesktopNotifications::Clock{},
          [&engine](const LocalNotification& n) {
              LocalNotification shown = n;
              shown.title = Translations::of(engine).tr(n.title);
              shown.text = Translations::of(engine).tr(n.text);
              return show_desktop_notification(shown);
          })),
      // Asks whichever reachability is installed at the time of the question.
      social_(std::make_unique<DesktopSocial>(engine.data_dir(),
                                              [this] { return reachability_->online(); })),
      reachability_(std::make_unique<SystemReachability>()) {}

void Services::set_notifications(std::unique_ptr<NotificationService> service) {
    if (service) notifications_ = std::move(service);
}

void Services::set_social(std::unique_ptr<SocialService> service) {
    if (service) social_ = std::move(service);
}

void Services::set_reachability(std::unique_ptr<ReachabilityService> service) {
    if (service) reachability_ = std::move(service);
}

void Services::late_frame() {
    const double now = engine_.time().unscaled_now();
    if (now < next_delivery_) return;
    next_delivery_ = now + 1.0;
    notifications_->deliver_due();
}

}  // namespace te
