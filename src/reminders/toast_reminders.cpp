/*
 * Builds the program's reminder objects once and connects them. The order follows their needs: the
 * scheduler and the service take references to the store and notifier, and the service's change
 * callback leads to the scheduler.
 */
#include "src/reminders/toast_reminders.hpp"

#include <iostream>

#include "quoma/build_settings.hpp"
#include "src/platform/detached_start.hpp"

namespace quoma::reminders {
namespace {

void assemble(ToastReminders& made) {
  const std::string identifier(build::kIdentifier);
  made.notifier = std::make_unique<platform::DesktopNotifier>(kNotificationAppName, identifier);
  made.store = make_toast_store(identifier);
  made.closed = std::make_unique<ClosedReminders>(ClosedReminders::session_places(identifier),
                                                  start_reminder_agent);
  made.scheduler =
      std::make_unique<ToastScheduler>(*made.store, *made.notifier, system_wall_clock_ms);
  // The callbacks capture the pointed-to objects and not `made`, which is a local moved out later;
  // moving a unique_ptr leaves its object at the same address.
  ClosedReminders* closed = made.closed.get();
  made.scheduler->set_on_started([closed] { closed->apply(); });
  ToastScheduler* scheduler = made.scheduler.get();
  made.service = std::make_shared<ToastReminderService>(
      *made.store, *made.notifier, system_wall_clock_ms,
      [scheduler] { scheduler->schedule_changed(); }, closed);
}

}  // namespace

std::unique_ptr<FileToastStore> make_toast_store(const std::string& identifier) {
  // The folder is looked up through a callback, and an unreadable clock counts as 0 for the store.
  return std::make_unique<FileToastStore>([identifier] { return toast_store_folder(identifier); },
                                          [] { return system_wall_clock_ms().value_or(0); });
}

void start_reminder_agent(const std::string& program) {
  if (auto error = platform::start_detached({program, std::string(kAgentFlag)}))
    std::cerr << "[reminders] the reminder agent could not be started: " << *error << '\n';
}

ToastReminders& toast_reminders() {
  // A local static is initialised once; if assembling throws, the next call tries again.
  static ToastReminders reminders = [] {
    ToastReminders made;
    assemble(made);
    return made;
  }();
  return reminders;
}

}  // namespace quoma::reminders
