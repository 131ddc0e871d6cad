/*
 * Turns GLib's data, configuration and state folders into paths, passing all three through one
 * check.
 */
#include "src/platform/xdg_dirs.hpp"

#include <glib.h>

namespace quoma::platform {
namespace {

std::optional<std::filesystem::path> absolute_or_none(const char* dir) {
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  std::filesystem::path path(dir);
  // A relative folder would depend on the current directory: "state" is refused, "/home/u/state"
  // is kept.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::filesystem::path> user_data_dir() {
  return absolute_or_none(g_get_user_data_dir());
}

std::optional<std::filesystem::path> user_config_dir() {
  return absolute_or_none(g_get_user_config_dir());
}

std::optional<std::filesystem::path> user_state_dir() {
  return absolute_or_none(g_get_user_state_dir());
}

}  // namespace quoma::platform
