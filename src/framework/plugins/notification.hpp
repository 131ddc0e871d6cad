#pragma once

// The page's notification operations (is_permission_granted, request_permission, notify,
// permission_state, check_permissions) over the desktop notifier, and the start of the reminder
// toasts: once the setup step has run, overdue reminders are delivered and the timer armed; a
// click on a reminder runs the second-start path with its launch URL.

#include "src/framework/app.hpp"
#include "src/framework/foreground.hpp"
#include "src/platform/desktop_notifier.hpp"
#include "src/reminders/toast_scheduler.hpp"

namespace quoma::framework {

// "granted" when a notification server is there, else "denied".
std::string_view permission_text(platform::ServerPresence presence);

// Registers the page operations of the notification facility.
void register_notification_commands(PluginRegistry& plugins, platform::Notifier& notifier,
                                    reminders::ToastScheduler& scheduler);

class NotificationFacility final : public Facility {
 public:
  // A clicked toast with a launch argument runs `on_launch` as a second start with that argument.
  NotificationFacility(platform::Notifier& notifier, reminders::ToastScheduler& scheduler,
                       SecondStartHandler on_launch);
  std::string_view name() const override { return "notification"; }
  Status init(App& app) override;

 private:
  platform::Notifier& notifier_;
  reminders::ToastScheduler& scheduler_;
  SecondStartHandler on_launch_;
};

}  // namespace quoma::framework
