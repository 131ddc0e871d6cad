#pragma once

// Process-level test helpers: start a build of the program as one user with fresh HOME and XDG
// folders, wait for it to end, and read its window titles under Xvfb (xdotool, xprop).

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

inline pid_t start_program(const char* binary, const probe_fs::path& home, std::vector<std::string> args) {
  auto env = user_environment(home);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  args.insert(args.begin(), binary);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  return pid;
}

inline std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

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
inline std::string wait_for_title(pid_t pid, const std::string& expected, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::string last;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string ids = run_command("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null");
    std::size_t start = 0;
    while (start < ids.size()) {
      std::size_t end = ids.find('\n', start);
      if (end == std::string::npos) end = ids.size();
      const std::string title =
          unquote(run_command("xprop -id " + ids.substr(start, end - start) + " _NET_WM_NAME 2>/dev/null"));
      if (title == expected) return title;
      if (!title.empty()) last = title;
      start = end + 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return last;
}

}  // namespace quoma::testing
