/*
 * Keeps the setting in two files: a marker whose presence means off, and an autostart entry that
 * starts the agent with the session. enabled() looks only at the marker, entry_present() only at
 * the entry. set_enabled changes both, in an order chosen so that a failure midway leaves a usable
 * state, while apply() rewrites the entry and starts the agent unless the marker exists.
 */
#include "src/reminders/closed_reminders.hpp"

#include <iostream>
#include <system_error>

#include "src/platform/autostart.hpp"
#include "src/platform/detached_start.hpp"
#include "src/platform/file_ops.hpp"
#include "src/platform/xdg_dirs.hpp"

namespace quoma::reminders {
namespace {

constexpr const char* kMarkerFile = "reminders-when-closed.off";

}  // namespace

ClosedReminders::ClosedReminders(Places places, AgentStarter start_agent)
    : places_(std::move(places)), start_agent_(std::move(start_agent)) {}

ClosedReminders::Places ClosedReminders::session_places(const std::string& identifier) {
  Places places;
  places.autostart_folder = platform::autostart_folder();
  if (const auto config = platform::user_config_dir()) places.config_folder = *config / identifier;
  places.entry_file = identifier + ".reminder-agent.desktop";
  places.program = platform::own_program_path();
  return places;
}

std::optional<std::filesystem::path> ClosedReminders::marker() const {
  if (!places_.config_folder) return std::nullopt;
  return *places_.config_folder / kMarkerFile;
}

bool ClosedReminders::enabled() const {
  const auto path = marker();
  std::error_code error;
  // With no configuration folder, or when the check itself fails, the setting counts as on.
  return !path || !std::filesystem::exists(*path, error);
}

bool ClosedReminders::entry_present() const {
  if (!places_.autostart_folder) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(*places_.autostart_folder / places_.entry_file, error);
}

Result<void> ClosedReminders::write_entry() {
  if (!places_.autostart_folder || !places_.program) return ErrorCode::autostart_write_failed;
  const platform::AutostartEntry entry{"Corvane Quoma reminders",
                                       std::string("Напоминания Корвейн Квома"),
                                       {*places_.program, std::string(kAgentFlag)}};
  if (platform::write_autostart_entry(*places_.autostart_folder, places_.entry_file, entry))
    return ErrorCode::autostart_write_failed;
  return {};
}

Result<void> ClosedReminders::set_enabled(bool on) {
  const auto path = marker();
  if (!path) return ErrorCode::autostart_write_failed;
  if (on) {
    // The entry comes before the marker's removal, so a failed write leaves the setting off.
    if (auto written = write_entry(); !written) return written;
    std::error_code error;
    // Removing a marker that is not there is no error, so turning on twice works.
    std::filesystem::remove(*path, error);
    if (error) return ErrorCode::autostart_write_failed;
    start_agent_(*places_.program);
    return {};
  }
  // The marker is written first: if removing the entry then fails, the choice is already recorded
  // and apply() will not write the entry back.
  if (platform::write_file_atomically(*path, "off\n")) return ErrorCode::autostart_write_failed;
  if (places_.autostart_folder &&
      platform::remove_autostart_entry(*places_.autostart_folder, places_.entry_file)) {
    return ErrorCode::autostart_write_failed;
  }
  return {};
}

void ClosedReminders::apply() {
  if (!enabled()) return;
  if (!write_entry()) {
    std::cerr << "[reminders] the reminder agent's autostart entry could not be written\n";
    return;
  }
  // The entry must exist by now, since run_reminder_agent ends at once without it. write_entry
  // succeeds only when `program` is set, so the dereference holds.
  start_agent_(*places_.program);
}

}  // namespace quoma::reminders
