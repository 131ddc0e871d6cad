/*
 * Finds the path of the running program and starts a command in its own session, with GLib's main
 * loop collecting the child when it exits.
 */
#include "src/platform/detached_start.hpp"

#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace quoma::platform {

std::optional<std::string> own_program_path() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path.string();
}

std::optional<std::string> start_detached(const std::vector<std::string>& command) {
  if (command.empty()) return std::string("nothing to start");
  std::vector<gchar*> argv;
  // The pointers borrow from command, which outlives the spawn call.
  for (const auto& argument : command) argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD);
  // The lambda runs in the child before the program is executed. Without a search flag, the first
  // element must be a path, not a name to look up in PATH.
  const bool started = g_spawn_async(
      nullptr, argv.data(), nullptr, flags, [](gpointer) { setsid(); }, nullptr, &pid, &error);
  if (!started) {
    std::string text = error != nullptr ? error->message : "the program could not be started";
    if (error != nullptr) g_error_free(error);
    return text;
  }
  // Needs the do-not-reap flag above; otherwise GLib would not leave the exit status for this
  // watch.
  g_child_watch_add(
      pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
  return std::nullopt;
}

}  // namespace quoma::platform
