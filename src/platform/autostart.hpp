#pragma once

// An XDG autostart entry: a desktop entry in "$XDG_CONFIG_HOME/autostart/" that the session starts
// at log-in.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoma::platform {

struct AutostartEntry {
  std::string name;                    // Name=
  std::optional<std::string> name_ru;  // Name[ru]=
  std::vector<std::string> command;    // the program first, then its arguments
};

// "<user config dir>/autostart", or nullopt when the config dir cannot be resolved.
std::optional<std::filesystem::path> autostart_folder();

// One argument of an Exec line: quoted when it holds a reserved character, with '"', '`', '$' and
// '\' escaped inside the quotes and '%' doubled, as the desktop entry format asks.
std::string exec_argument(std::string_view argument);

// The entry's text (a value's '\', newline and tab escaped as the format asks).
std::string autostart_entry_text(const AutostartEntry& entry);

// Writes the entry as `file` in `folder` (made when missing); answers the failure's text.
std::optional<std::string> write_autostart_entry(const std::filesystem::path& folder,
                                                 std::string_view file,
                                                 const AutostartEntry& entry);

// Removes the entry; an absent one is no failure. Answers the failure's text.
std::optional<std::string> remove_autostart_entry(const std::filesystem::path& folder,
                                                  std::string_view file);

}  // namespace quoma::platform
