#include "src/reminders/toast_reminders.hpp"

#include "quoma/build_settings.hpp"

namespace quoma::reminders {
namespace {

constexpr const char* kAppName = "Corvane Quoma";

void assemble(ToastReminders& made) {
  const std::string identifier(build::kIdentifier);
  made.notifier = std::make_unique<platform::DesktopNotifier>(kAppName, identifier);
  made.store =
      std::make_unique<FileToastStore>([identifier] { return toast_store_folder(identifier); },
                                       [] { return system_wall_clock_ms().value_or(0); });
  made.scheduler =
      std::make_unique<ToastScheduler>(*made.store, *made.notifier, system_wall_clock_ms);
  ToastScheduler* scheduler = made.scheduler.get();
  made.service =
      std::make_shared<ToastReminderService>(*made.store, *made.notifier, system_wall_clock_ms,
                                             [scheduler] { scheduler->schedule_changed(); });
}

}  // namespace

ToastReminders& toast_reminders() {
  static ToastReminders reminders = [] {
    ToastReminders made;
    assemble(made);
    return made;
  }();
  return reminders;
}

}  // namespace quoma::reminders
