#pragma once

// Delivers the scheduled reminder toasts while the program runs: a GLib timer on the main thread
// fires for the earliest entry, each due entry leaves the schedule and is shown as a desktop
// notification, and the notification goes into the history. Entries that fell due while the
// program was not running are delivered when the scheduler starts. A click on a toast with a
// target hands its launch URL to the launch handler.

#include <glib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "src/framework/plugins/notification.hpp"
#include "src/platform/desktop_notifier.hpp"
#include "src/reminders/toast_store.hpp"

namespace quoma::reminders {

// The wall clock in milliseconds since the Unix epoch; nullopt when it reads a time before it.
using WallClock = std::function<std::optional<std::int64_t>()>;

// The system's wall clock (CLOCK_REALTIME), rounded down to the millisecond.
std::optional<std::int64_t> system_wall_clock_ms();

class ToastScheduler final : public framework::ToastDelivery {
 public:
  // The longest the timer sleeps, so that a changed wall clock or a suspend is noticed.
  static constexpr std::int64_t kMaxSleepMs = 60000;

  ToastScheduler(ToastStore& store, platform::Notifier& notifier, WallClock clock);
  ~ToastScheduler() override;
  ToastScheduler(const ToastScheduler&) = delete;
  ToastScheduler& operator=(const ToastScheduler&) = delete;

  void set_launch_handler(LaunchHandler handler) override;

  // Listens to the notification server, delivers what is overdue and arms the timer. Before
  // this nothing is delivered.
  void start() override;
  // The schedule changed: re-arm the timer for its earliest entry.
  void schedule_changed();
  // Delivers every entry that is due now.
  void deliver_due();
  // Shows a notification at once (no click target) and records it in the history.
  bool show_now(const std::string& title, const std::string& body) override;

  void handle_action(const platform::ShownNotification& shown, const std::string& action);
  void handle_closed(const platform::ShownNotification& shown);

 private:
  void arm();
  static gboolean on_timer(gpointer self);

  ToastStore& store_;
  platform::Notifier& notifier_;
  WallClock clock_;
  LaunchHandler launch_;
  bool started_ = false;
  guint timer_ = 0;
};

}  // namespace quoma::reminders
