#pragma once

// The setting "Remind me when the app is closed", on unless the user turned it off. While it is
// on, an autostart entry starts the reminder agent ("<program> --reminder-agent") with the user's
// session, and the program starts the agent itself when it starts or the setting is turned on.
// Turned off, the entry is removed (the agent ends at its next look) and a marker in the
// program's configuration folder remembers the choice.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "src/platform/result.hpp"

namespace quoma::reminders {

inline constexpr std::string_view kAgentFlag = "--reminder-agent";

class ClosedReminders {
 public:
  struct Places {
    std::optional<std::filesystem::path> autostart_folder;  // $XDG_CONFIG_HOME/autostart
    std::optional<std::filesystem::path> config_folder;     // $XDG_CONFIG_HOME/<identifier>
    std::string entry_file;                                 // "<identifier>.reminder-agent.desktop"
    std::optional<std::string> program;                     // the program's own path
  };
  using AgentStarter = std::function<void(const std::string& program)>;

  ClosedReminders(Places places, AgentStarter start_agent);

  bool enabled() const;
  // Records the choice, writes or removes the entry, and starts the agent when turned on.
  Result<void> set_enabled(bool on);
  // At the program's start: when on, writes the entry afresh (the program may have moved) and
  // starts the agent.
  void apply();
  // Whether the autostart entry is there: the agent ends when it is not.
  bool entry_present() const;

  // The places of this user's session for `identifier`.
  static Places session_places(const std::string& identifier);

 private:
  std::optional<std::filesystem::path> marker() const;
  Result<void> write_entry();

  Places places_;
  AgentStarter start_agent_;
};

}  // namespace quoma::reminders
