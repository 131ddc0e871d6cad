#pragma once

// Delivers the scheduled reminder toasts while the program runs: a GLib timer on the main thread
// fires for the earliest entry, each due entry leaves the schedule and is shown as a desktop
// notification, and the notification goes into the history. Entries that fell due while the
// program was not running are delivered when the scheduler starts. A click on a toast with a
// target hands its launch URL to the launch handler; its "Complete" button, offered where the
// server shows buttons, leaves the item in the store's completions for the page and runs the
// completion handler.

#include <glib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/framework/plugins/notification.hpp"
#include "src/platform/desktop_notifier.hpp"
#include "src/reminders/toast_store.hpp"

namespace quoma::reminders {

// The wall clock in milliseconds since the Unix epoch; nullopt when it reads a time before it.
using WallClock = std::function<std::optional<std::int64_t>()>;

// The system's wall clock (CLOCK_REALTIME), rounded down to the millisecond.
std::optional<std::int64_t> system_wall_clock_ms();

// The right to change the schedule, held while it lives.
class DeliveryRight {
 public:
  virtual ~DeliveryRight() = default;
};

// Answers the right when this process may deliver now, else nullptr (the reminder agent asks,
// and gets nothing while the program runs). The program's gate always answers one.
using DeliveryGate = std::function<std::unique_ptr<DeliveryRight>()>;

// Who delivers: the program while it runs, else the reminder agent.
enum class Deliverer { program, agent };

class ToastScheduler final : public framework::ToastDelivery {
 public:
  // The longest the timer sleeps, so that a changed wall clock or a suspend is noticed.
  static constexpr std::int64_t kMaxSleepMs = 60000;

  ToastScheduler(ToastStore& store, platform::Notifier& notifier, WallClock clock,
                 Deliverer deliverer = Deliverer::program, DeliveryGate gate = nullptr);
  ~ToastScheduler() override;
  ToastScheduler(const ToastScheduler&) = delete;
  ToastScheduler& operator=(const ToastScheduler&) = delete;

  void set_launch_handler(LaunchHandler handler) override;
  void set_completion_handler(std::function<void()> handler) override;
  void set_unshown_handler(UnshownHandler handler) override { unshown_ = std::move(handler); }

  // Listens to the notification server, delivers what is overdue and arms the timer. Before
  // this nothing is delivered.
  void start() override;
  // Listens to the notification server's clicks and closings (start does this too).
  void listen();
  // Runs once, right after start.
  void set_on_started(std::function<void()> on_started) { on_started_ = std::move(on_started); }
  // The schedule changed: re-arm the timer for its earliest entry.
  void schedule_changed();
  // Delivers every entry that is due now, if the gate lets this process. Each entry leaves the
  // schedule before it is shown, so it is shown once by whichever process took it. While no
  // notification server is there the program keeps the due entries, hands each to the unshown
  // handler (the page shows it itself) and looks again after `kServerWaitMs`, as the agent does
  // for a server that is not there yet.
  void deliver_due();
  static constexpr std::int64_t kServerWaitMs = 5000;
  // The earliest scheduled instant, or nullopt when nothing is scheduled or the store is
  // unreadable.
  std::optional<std::int64_t> earliest_due();
  // Shows a notification at once (no click target) and records it in the history.
  bool show_now(const std::string& title, const std::string& body) override;

  void handle_action(const platform::ShownNotification& shown, const std::string& action);
  void handle_closed(const platform::ShownNotification& shown);

 private:
  void arm();
  static gboolean on_timer(gpointer self);

  // Adds `shown` to the stored history, if the gate lets this process.
  void record(const std::vector<DeliveredToast>& shown);
  // Whether this process answers a click on a notification of the stored history.
  bool answers_for(const DeliveredToast& delivered);
  // The launch URL of a notification shown here or in the stored history, which this process
  // answers for when `answers` holds.
  std::optional<std::string> launch_of(const platform::ShownNotification& shown,
                                       const std::function<bool(const DeliveredToast&)>& answers);
  // Leaves the item of `launch` in the store's completions, once per notification, if the gate
  // lets this process; runs the completion handler when it was added.
  void complete(const platform::ShownNotification& shown, const std::string& launch);

  ToastStore& store_;
  platform::Notifier& notifier_;
  WallClock clock_;
  Deliverer deliverer_;
  DeliveryGate gate_;
  LaunchHandler launch_;
  std::function<void()> completed_;
  UnshownHandler unshown_;
  bool waiting_for_server_ = false;
  std::function<void()> on_started_;
  // What this process has shown, so its clicks are answered also when the history could not take
  // it.
  std::vector<DeliveredToast> shown_here_;
  bool started_ = false;
  guint timer_ = 0;
};

}  // namespace quoma::reminders
