/*
 * Builds the text of a desktop entry and writes it to, or removes it from, a folder the caller
 * names, for which autostart_folder() gives the usual value. The command passes through two layers
 * of escaping: exec_argument() quotes one argument for the Exec line, then entry_value() escapes
 * the joined line as a desktop entry string. Both layers are needed and their order matters,
 * because a reader undoes them in reverse.
 */
#include "src/platform/autostart.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "src/platform/file_ops.hpp"
#include "src/platform/xdg_dirs.hpp"

namespace quoma::platform {
namespace {

// A string value of a desktop entry: '\' written as "\\", a newline as "\n", a tab as "\t".
std::string entry_value(std::string_view text) {
  // Escapes for the file format alone and knows nothing of Exec quoting. A backslash already added
  // by exec_argument() is doubled here: the argument a$b becomes "a\$b" there and "a\\$b" in the
  // file.
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> autostart_folder() {
  const auto config = user_config_dir();
  if (!config) return std::nullopt;
  return *config / "autostart";
}

std::string exec_argument(std::string_view argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  constexpr std::string_view kEscaped = "\"`$\\";
  std::string out;
  // An empty argument is quoted too, as "", since it would otherwise vanish between two spaces.
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
  if (quote) out += '"';
  for (char c : argument) {
    // The percent sign starts a field code in Exec, so it is doubled whether or not the argument
    // is quoted: 50% becomes 50%% with no quotes.
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quote && kEscaped.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

std::string autostart_entry_text(const AutostartEntry& entry) {
  std::string exec;
  for (const auto& argument : entry.command) {
    if (!exec.empty()) exec += ' ';
    exec += exec_argument(argument);
  }
  std::string text = "[Desktop Entry]\nType=Application\nName=" + entry_value(entry.name) + '\n';
  if (entry.name_ru) text += "Name[ru]=" + entry_value(*entry.name_ru) + '\n';
  text += "Exec=" + entry_value(exec) + '\n';
  text += "Terminal=false\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
  return text;
}

std::optional<std::string> write_autostart_entry(const std::filesystem::path& folder,
                                                 std::string_view file,
                                                 const AutostartEntry& entry) {
  return write_file_atomically(folder / file, autostart_entry_text(entry));
}

std::optional<std::string> remove_autostart_entry(const std::filesystem::path& folder,
                                                  std::string_view file) {
  std::error_code error;
  std::filesystem::remove(folder / file, error);
  // An entry that is already absent counts as removed, so removing twice succeeds.
  if (error && error != std::errc::no_such_file_or_directory) return error.message();
  return std::nullopt;
}

}  // namespace quoma::platform
