/*
 * Decides whether the program may start in automation mode, judging by its command line and the
 * folders in its environment. One overload of automation_folders_refusal collects the values of
 * the running process; the other checks whatever it is handed, so it also works on made-up values.
 * The first check that fails supplies the message.
 */
#include "src/lib/automation.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace quoma {
namespace {

// Whether `path` is `folder` or lies below it, compared by their normal forms.
bool lies_in(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto normal_path = path.lexically_normal();
  const auto normal_folder = folder.lexically_normal();
  // Whole path components are compared, so /run/user/10001 does not lie in /run/user/1000; the
  // folders need not exist.
  auto [folder_end, path_at] = std::mismatch(normal_folder.begin(), normal_folder.end(),
                                             normal_path.begin(), normal_path.end());
  // A folder written with a trailing slash ends in an empty component, so /tmp/t/ still holds
  // /tmp/t.
  return folder_end == normal_folder.end() ||
         (std::next(folder_end) == normal_folder.end() && folder_end->empty());
}

}  // namespace

bool automation_requested(const std::vector<std::string>& args) {
  // Skips the program name; std::min keeps the start within an empty list.
  return std::find(args.begin() + std::min<std::size_t>(1, args.size()), args.end(),
                   kAutomationFlag) != args.end();
}

std::optional<std::string> automation_folders_refusal(
    const EnvironmentReader& environment, const std::filesystem::path& account_home,
    const std::filesystem::path& account_runtime) {
  const auto home = environment("HOME");
  if (!home || !std::filesystem::path(*home).is_absolute()) {
    return std::string("automation mode needs HOME set to a folder of the test");
  }
  // Refuses a HOME at or above the account's home: for /home/u, /home fails while /home/u/test
  // passes.
  if (!account_home.empty() && lies_in(account_home, *home)) {
    return "automation mode does not run with HOME at " + *home +
           ", which holds the account's own home folder";
  }
  struct Base {
    const char* name;
    const char* account_default;  // below the account's home
  };
  constexpr std::array<Base, 4> kBases = {{{"XDG_DATA_HOME", ".local/share"},
                                           {"XDG_CONFIG_HOME", ".config"},
                                           {"XDG_STATE_HOME", ".local/state"},
                                           {"XDG_CACHE_HOME", ".cache"}}};
  for (const Base& base : kBases) {
    const auto value = environment(base.name);
    // An unset variable falls back to a folder below HOME, checked above; one set to empty text
    // counts as set and fails is_absolute.
    if (!value) continue;
    const std::filesystem::path folder(*value);
    const bool own =
        !account_home.empty() &&
        (lies_in(account_home, folder) || lies_in(folder, account_home / base.account_default));
    if (!folder.is_absolute() || own) {
      return std::string("automation mode needs ") + base.name +
             " unset or a folder of the test, not the account's own";
    }
  }
  const auto runtime = environment("XDG_RUNTIME_DIR");
  if (!runtime || !std::filesystem::path(*runtime).is_absolute() ||
      (!account_runtime.empty() &&
       (lies_in(*runtime, account_runtime) || lies_in(account_runtime, *runtime)))) {
    return std::string(
        "automation mode needs XDG_RUNTIME_DIR set to a folder of the test, not the account's own");
  }
  return std::nullopt;
}

std::optional<std::string> automation_folders_refusal() {
  // HOME is the value under test, so the account's home comes from the password database; without
  // an entry it stays empty and the comparisons with it are skipped.
  const passwd* entry = ::getpwuid(::getuid());
  const std::filesystem::path account_home =
      entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
  return automation_folders_refusal(
      [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      },
      account_home, "/run/user/" + std::to_string(::getuid()));
}

}  // namespace quoma
