#pragma once

// The five notification commands over the toast store: schedule, cancel and list reminders,
// whether a notification server is there, and closing the delivered ones; and the setting that
// lets the reminder agent deliver them while the program is closed.

#include <functional>

#include "src/lib/services.hpp"
#include "src/platform/desktop_notifier.hpp"
#include "src/reminders/closed_reminders.hpp"
#include "src/reminders/toast_scheduler.hpp"
#include "src/reminders/toast_store.hpp"

namespace quoma::reminders {

class ToastReminderService final : public ReminderService {
 public:
  // `schedule_changed` runs after every change of the schedule (the scheduler re-arms).
  ToastReminderService(ToastStore& store, platform::Notifier& notifier, WallClock clock,
                       std::function<void()> schedule_changed, ClosedReminders* closed = nullptr);

  Result<void> schedule(const ReminderRequest& request) override;
  Result<void> cancel(const std::string& id) override;
  Result<std::vector<std::string>> pending() override;
  Result<bool> permission() override;
  Result<void> clear_delivered() override;
  Result<bool> reminders_when_closed() override;
  Result<void> set_reminders_when_closed(bool on) override;
  Result<std::vector<ReminderCompletion>> completions() override;
  Result<void> completion_done(const std::string& id) override;

 private:
  // Loads the state and removes the entries of `id`; the code of a failure, else nullopt.
  std::optional<ErrorCode> remove_entries(ToastState& state, const std::string& id, bool& removed);

  ToastStore& store_;
  platform::Notifier& notifier_;
  WallClock clock_;
  std::function<void()> schedule_changed_;
  ClosedReminders* closed_;
};

}  // namespace quoma::reminders
