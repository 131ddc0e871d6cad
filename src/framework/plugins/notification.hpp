#pragma once

// The page's notification operations (is_permission_granted, request_permission, notify,
// permission_state, check_permissions) over the desktop notifier, and the start of the reminder
// toasts: once the setup step has run, overdue reminders are delivered and the timer armed; a
// click on a reminder runs the second-start path with its launch URL.

#include <cstdint>
#include <functional>
#include <string>

#include "src/framework/app.hpp"
#include "src/framework/foreground.hpp"
#include "src/platform/desktop_notifier.hpp"

namespace quoma::framework {

// The reminder toasts as this facility drives them. The program's toast scheduler implements it.
class ToastDelivery {
 public:
  using LaunchHandler = std::function<void(const std::string& launch)>;

  virtual ~ToastDelivery() = default;
  // Delivers what is overdue and arms the timer; before this nothing is delivered.
  virtual void start() = 0;
  // Shows a notification at once (no click target); false when it could not be shown.
  virtual bool show_now(const std::string& title, const std::string& body) = 0;
  // Runs for a clicked toast that has a launch URL.
  virtual void set_launch_handler(LaunchHandler handler) = 0;
  // Runs once a toast's "Complete" button has left its item for the page to complete.
  virtual void set_completion_handler(std::function<void()> handler) = 0;
  // A due toast that no notification server is there to show: its reminder id, title, instant
  // and launch path (empty without one).
  struct Unshown {
    std::string id;
    std::string title;
    std::int64_t at_ms = 0;
    std::string target;
  };
  using UnshownHandler = std::function<void(const Unshown&)>;
  // Runs for each due toast while no notification server is there (again at each look).
  virtual void set_unshown_handler(UnshownHandler handler) = 0;
};

// The event that tells the page a toast's "Complete" button left an item for it to complete.
inline constexpr std::string_view kReminderCompletionsEvent = "corvane://reminder-completions";
// The event that hands the page a due reminder no notification server is there to show.
inline constexpr std::string_view kReminderUnshownEvent = "corvane://reminder-unshown";

// "granted" when a notification server is there, else "denied".
std::string_view permission_text(platform::ServerPresence presence);

// Registers the page operations of the notification facility.
void register_notification_commands(PluginRegistry& plugins, platform::Notifier& notifier,
                                    ToastDelivery& scheduler);

class NotificationFacility final : public Facility {
 public:
  // A clicked toast with a launch argument runs `on_launch` as a second start with that argument.
  NotificationFacility(platform::Notifier& notifier, ToastDelivery& scheduler,
                       SecondStartHandler on_launch);
  std::string_view name() const override { return "notification"; }
  Status init(App& app) override;

 private:
  platform::Notifier& notifier_;
  ToastDelivery& scheduler_;
  SecondStartHandler on_launch_;
};

}  // namespace quoma::framework
