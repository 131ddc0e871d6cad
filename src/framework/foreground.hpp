#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quoma::framework {

// The window operations bringing a window forward uses; each may fail (false).
class ForegroundWindow {
 public:
  virtual ~ForegroundWindow() = default;
  virtual bool show() = 0;
  virtual bool unminimize() = 0;
  virtual bool set_focus() = 0;
};

// What bringing the program forward needs of the running application.
class ForegroundApp {
 public:
  virtual ~ForegroundApp() = default;
  // The window with `label`, or null when it does not exist.
  virtual ForegroundWindow* find_window(std::string_view label) = 0;
  // Sends `event` to every web view; false when it could not be sent.
  virtual bool emit(std::string_view event, const nlohmann::json& payload) = 0;
  // The deep-link facility's handling of a command line (program path first).
  virtual void handle_deep_link_command_line(const std::vector<std::string>& args) = 0;
};

// What the program does when it is started again with `args` (program path first) in `cwd`, or
// when a toast carrying a launch argument is clicked; runs on the main thread.
using SecondStartHandler = std::function<void(
    ForegroundApp& app, const std::vector<std::string>& args, const std::string& cwd)>;

}  // namespace quoma::framework
