#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quoma {

// The event that hands the page a deep link (a forwarded argument or the capture link).
inline constexpr std::string_view kDeepLinkEvent = "corvane://deep-link";
// The link the capture shortcut sends.
inline constexpr std::string_view kCaptureLink = "corvane-quoma://capture";
// The capture shortcut, registered by the setup step.
inline constexpr std::string_view kCaptureAccelerator = "CmdOrCtrl+Shift+Space";

// The window operations the two callbacks use; each may fail (false), which they ignore.
class ForegroundWindow {
 public:
  virtual ~ForegroundWindow() = default;
  virtual bool show() = 0;
  virtual bool unminimize() = 0;
  virtual bool set_focus() = 0;
};

// What the two callbacks need of the running application.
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

enum class ShortcutState { pressed, released };

// The program was started again with `args` (program path first) in `cwd`: bring "main" forward
// and forward the first argument to the page.
void on_second_instance(ForegroundApp& app, const std::vector<std::string>& args,
                        const std::string& cwd);

// The capture shortcut was pressed or released: on a press, bring "main" forward and ask the page
// for its capture view.
void on_capture_shortcut(ForegroundApp& app, ShortcutState state);

}  // namespace quoma
