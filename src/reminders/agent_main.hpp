#pragma once

// The process of the reminder agent: the program started as "<program> --reminder-agent", with a
// GLib main loop, the toast store and the notifier, and no window, web view or GTK widget.

#include <string>
#include <vector>

namespace quoma::reminders {

// Whether the command line (program first) is the agent's: the flag as its only argument.
bool reminder_agent_requested(const std::vector<std::string>& args);

// Runs this session's agent until the setting is turned off or the session bus goes away, and
// answers the exit code. A second agent of the same session ends at once with 0.
int run_reminder_agent();

}  // namespace quoma::reminders
