#pragma once

// The reminder toasts of the running program: one store, notifier, scheduler and command service,
// shared by the native commands and the notification facility, and the setting that lets the
// reminder agent take over while the program is closed.

#include <memory>
#include <string>

#include "src/platform/desktop_notifier.hpp"
#include "src/reminders/closed_reminders.hpp"
#include "src/reminders/reminder_service.hpp"
#include "src/reminders/toast_scheduler.hpp"
#include "src/reminders/toast_store.hpp"

namespace quoma::reminders {

// The name notifications carry as their application.
inline constexpr const char* kNotificationAppName = "Corvane Quoma";

struct ToastReminders {
  std::unique_ptr<platform::DesktopNotifier> notifier;
  std::unique_ptr<FileToastStore> store;
  std::unique_ptr<ClosedReminders> closed;
  std::unique_ptr<ToastScheduler> scheduler;
  std::shared_ptr<ToastReminderService> service;
};

// The store of this user's toasts in the state folder of `identifier`.
std::unique_ptr<FileToastStore> make_toast_store(const std::string& identifier);

// Starts "<program> --reminder-agent" in a session of its own; a failure is only logged.
void start_reminder_agent(const std::string& program);

// The program's reminders, made on first use (main thread). Nothing touches the bus or the store
// until a command runs or the scheduler starts; once the scheduler has started, the setting is
// applied (the agent's entry written and the agent started while it is on).
ToastReminders& toast_reminders();

}  // namespace quoma::reminders
