#pragma once
// The platform services a game reaches through its engine: local notifications, the social
// service and internet reachability. Desktop ones unless the app or a test installs others.
//
//   te::Services::of(engine()).notifications().cancel(1);
#include <memory>

#include "platform/core/engine.h"
#include "platform/services/notifications.h"
#include "platform/services/reachability.h"
#include "platform/services/social.h"

namespace te {

class Services final : public EngineSystem {
  public:
    explicit Services(Engine& engine);
    int order() const override { return system_order("Services"); }
    static Services& of(Engine& engine) { return engine.system<Services>(); }

    NotificationService& notifications() { return *notifications_; }
    SocialService& social() { return *social_; }
    ReachabilityService& reachability() { return *reachability_; }

    void set_notifications(std::unique_ptr<NotificationService> service);
    void set_social(std::unique_ptr<SocialService> service);
    void set_reachability(std::unique_ptr<ReachabilityService> service);

    // Due notifications are looked for about once a second of real time.
    void late_frame() override;

  private:
    Engine& engine_;
    std::unique_ptr<NotificationService> notifications_;
    std::unique_ptr<SocialService> social_;
    std::unique_ptr<ReachabilityService> reachability_;
    double next_delivery_ = 0;
};

}  // namespace te
