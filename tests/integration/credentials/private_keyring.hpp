#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quoma::testing {

// A session bus of the test's own with an unlocked gnome-keyring on it, in a temporary home.
// Start() points this process (and the programs it starts) at that bus; Stop() ends the bus,
// which ends the keyring with it.
class PrivateKeyring {
 public:
  void start();
  void stop();

  const std::filesystem::path& home() const { return home_; }

 private:
  std::filesystem::path home_;
  int bus_pid_ = 0;
};

// Runs a program and returns what it printed on stdout; fails the test if it cannot start.
std::string run_program(const std::vector<std::string>& argv);

}  // namespace quoma::testing
