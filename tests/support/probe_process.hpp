#pragma once

// Process-level test helpers: start a build of the program (or any test program) as one user with
// fresh HOME and XDG folders, wait for it to end or stop it, and read its window titles under Xvfb
// (xdotool, xprop).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/temporary_folder.hpp"

extern char** environ;

namespace quoma::testing {

namespace probe_fs = std::filesystem;

// The environment of one user of the program: fresh HOME and XDG folders.
inline std::vector<std::string> user_environment(const probe_fs::path& home) {
  std::vector<std::string> env = {
      "HOME=" + home.string(),
      "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_CONFIG_HOME=" + (home / "config").string(),
      "XDG_STATE_HOME=" + (home / "state").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string(),
      "XDG_RUNTIME_DIR=" + (home / "run").string(),
  };
  probe_fs::create_directories(home / "run");
  probe_fs::permissions(home / "run", probe_fs::perms::owner_all, probe_fs::perm_options::replace);
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0) env.push_back(entry);
  }
  return env;
}

// Starts `args` (the program first) with the environment `env`; standard error goes to
// `error_file` when one is given. Answers the child's pid, or -1 when it could not be started.
inline pid_t spawn_process(std::vector<std::string> args, std::vector<std::string> env,
                           const std::optional<probe_fs::path>& error_file = std::nullopt) {
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (error_file) {
    posix_spawn_file_actions_addopen(&actions, 2, error_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The environment of this test process, unchanged.
inline std::vector<std::string> inherited_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  return env;
}

// Starts `binary` with `args` as the user whose HOME is `home`.
inline pid_t start_program(const char* binary, const probe_fs::path& home,
                           std::vector<std::string> args,
                           const std::optional<probe_fs::path>& error_file = std::nullopt) {
  args.insert(args.begin(), binary);
  return spawn_process(std::move(args), user_environment(home), error_file);
}

// The exit code of `pid` (minus the signal's number when a signal ended it), or nullopt if it is
// still running after `wait`.
inline std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// Asks a still running `pid` to end (SIGTERM, then SIGKILL after five seconds) and reaps it.
inline void stop_program(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!wait_exit(pid, std::chrono::seconds(5))) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// A test that starts the program as a user with a fresh HOME; the program still running at the
// end of the test is stopped before that HOME is removed.
class ProgramTest : public ::testing::Test {
 protected:
  void TearDown() override { stop_program(program_); }
  const probe_fs::path& home() const { return home_.path(); }

  TemporaryFolder home_{"quoma-program"};
  pid_t program_ = -1;
};

inline std::string run_command(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// xprop's quoting of a text property undone: "a \"b\"" → a "b".
inline std::string unquote(const std::string& line) {
  const auto open = line.find('"');
  if (open == std::string::npos || line.size() < open + 2) return {};
  std::string text;
  for (std::size_t i = open + 1; i + 1 < line.size(); ++i) {
    if (line[i] == '\\' && i + 2 < line.size()) ++i;
    text += line[i];
  }
  return text;
}

// Waits until one of the program's windows carries `expected` as its title (xprop's reading);
// answers that title, or the last title seen when `wait` runs out.
inline std::string wait_for_title(pid_t pid, const std::string& expected,
                                  std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::string last;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string ids =
        run_command("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null");
    std::size_t start = 0;
    while (start < ids.size()) {
      std::size_t end = ids.find('\n', start);
      if (end == std::string::npos) end = ids.size();
      const std::string title = unquote(
          run_command("xprop -id " + ids.substr(start, end - start) + " _NET_WM_NAME 2>/dev/null"));
      if (title == expected) return title;
      if (!title.empty()) last = title;
      start = end + 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return last;
}

}  // namespace quoma::testing
