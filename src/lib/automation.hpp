#pragma once

// The program's automation mode: started with --automation (the flag WebKit's WebDriver server,
// WebKitWebDriver, passes to the browser it launches), the main window's web view may be driven
// by a WebDriver session. Nothing else changes: the permission table, the page policy and the
// navigation guard stay as shipped. The mode keeps the program off the account's own data: it
// starts only with the home and XDG folders a test gave it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoma {

inline constexpr std::string_view kAutomationFlag = "--automation";

// Whether the command line (program name first) asks for automation mode.
bool automation_requested(const std::vector<std::string>& args);

// One environment variable, or nullopt when it is not set.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

// Why automation mode may not start with this environment, or nullopt when it may. HOME must be
// an absolute folder that neither is nor holds the account's own home (`account_home`, from the
// password database); each of XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME and XDG_CACHE_HOME
// that is set must be absolute and must neither hold the account's home nor lie in the
// account's own folder of that kind (~/.local/share and so on). XDG_RUNTIME_DIR, where the
// single-instance socket lives, must be set, absolute and outside the account's own runtime folder
// (`account_runtime`, /run/user/<uid>), so that a test's program and the user's never meet there.
std::optional<std::string> automation_folders_refusal(const EnvironmentReader& environment,
                                                      const std::filesystem::path& account_home,
                                                      const std::filesystem::path& account_runtime);

// The same for this process: its environment and the password database's home of its user.
std::optional<std::string> automation_folders_refusal();

}  // namespace quoma
