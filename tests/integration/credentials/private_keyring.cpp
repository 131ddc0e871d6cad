/*
 * Sets up and ends a private session bus with a keyring for the tests. start() works through the
 * process environment, so programs started later through run_program inherit the temporary home
 * and the bus address.
 */
#include "private_keyring.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace quoma::testing {

std::string run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the synchronous call; GLib wants a
  // null-terminated array.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  // The result tells only whether the program could be started and its output read, not how it
  // exited.
  const gboolean ran = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                    nullptr, &out, nullptr, &status, &error);
  std::string text = out != nullptr ? out : "";
  g_free(out);
  if (!ran) {
    ADD_FAILURE() << "cannot run " << argv[0] << ": " << error->message;
    g_error_free(error);
  }
  return text;
}

void PrivateKeyring::start() {
  home_.emplace("quoma-keyring");
  const std::filesystem::path home = home_->path();
  ASSERT_FALSE(home.empty());
  for (const char* dir : {"data", "config", "cache", "state", "runtime"}) {
    std::filesystem::create_directory(home / dir);
  }
  // The XDG rules ask for a runtime directory that only its owner can access.
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);

  // With --fork the daemon moves to the background, so run_program returns with the address on the
  // first line and the pid on the second.
  std::istringstream bus(
      run_program({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"}));
  std::string address;
  std::getline(bus, address);
  bus >> bus_pid_;
  ASSERT_FALSE(address.empty()) << "no session bus";
  ASSERT_GT(bus_pid_, 0);
  // This must come before the keyring starts, as the daemon finds its bus through this variable.
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

  run_program({"sh", "-c",
               "echo -n test | gnome-keyring-daemon --unlock --components=secrets --daemonize"});
}

void PrivateKeyring::stop() {
  if (bus_pid_ > 0) kill(bus_pid_, SIGTERM);
  // With the pid cleared, a second stop() signals nothing.
  bus_pid_ = 0;
  home_.reset();
}

}  // namespace quoma::testing
