#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.hpp"

namespace quoma::testing {

// A session bus of the test's own with an unlocked gnome-keyring on it, in a temporary home.
// Start() points this process (and the programs it starts) at that bus; Stop() ends the bus,
// which ends the keyring with it.
class PrivateKeyring {
 public:
  void start();
  void stop();

  // The temporary home while started; empty otherwise.
  std::filesystem::path home() const { return home_ ? home_->path() : std::filesystem::path(); }

 private:
  std::optional<TemporaryFolder> home_;
  int bus_pid_ = 0;
};

// Runs a program and returns what it printed on stdout; fails the test if it cannot start.
std::string run_program(const std::vector<std::string>& argv);

}  // namespace quoma::testing
