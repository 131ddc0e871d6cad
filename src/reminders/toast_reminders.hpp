#pragma once

// The reminder toasts of the running program: one store, notifier, scheduler and command service,
// shared by the native commands and the notification facility.

#include <memory>

#include "src/platform/desktop_notifier.hpp"
#include "src/reminders/reminder_service.hpp"
#include "src/reminders/toast_scheduler.hpp"
#include "src/reminders/toast_store.hpp"

namespace quoma::reminders {

struct ToastReminders {
  std::unique_ptr<platform::DesktopNotifier> notifier;
  std::unique_ptr<FileToastStore> store;
  std::unique_ptr<ToastScheduler> scheduler;
  std::shared_ptr<ToastReminderService> service;
};

// The program's reminders, made on first use (main thread). Nothing touches the bus or the store
// until a command runs or the scheduler starts.
ToastReminders& toast_reminders();

}  // namespace quoma::reminders
