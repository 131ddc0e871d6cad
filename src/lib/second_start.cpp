/*
 * Answers a repeated start and the capture shortcut by bringing the main window forward and
 * emitting a link event to the page. Each step runs in its own attempt, so a failing one does not
 * keep the later ones from running.
 */
#include "src/lib/second_start.hpp"

namespace quoma {
namespace {

constexpr std::string_view kMainWindow = "main";

// Runs one step whose failure the callbacks ignore; nothing escapes into the caller's C frame.
template <class Step>
void attempt(Step&& step) {
  try {
    static_cast<void>(step());
  } catch (...) {
  }
}

}  // namespace

void on_second_instance(ForegroundApp& app, const std::vector<std::string>& args,
                        const std::string& /*cwd*/) {
  attempt([&] {
    app.handle_deep_link_command_line(args);
    return true;
  });
  ForegroundWindow* window = nullptr;
  attempt([&] { return window = app.find_window(kMainWindow); });
  if (window != nullptr) {
    attempt([&] { return window->set_focus(); });
    attempt([&] { return window->unminimize(); });
  }
  if (args.size() >= 2) attempt([&] { return app.emit(kDeepLinkEvent, nlohmann::json(args[1])); });
}

void on_capture_shortcut(ForegroundApp& app, ShortcutState state) {
  // Ignoring the release keeps one keystroke from sending the link twice.
  if (state != ShortcutState::pressed) return;
  ForegroundWindow* window = nullptr;
  attempt([&] { return window = app.find_window(kMainWindow); });
  if (window == nullptr) return;
  attempt([&] { return window->show(); });
  attempt([&] { return window->unminimize(); });
  attempt([&] { return window->set_focus(); });
  attempt([&] { return app.emit(kDeepLinkEvent, nlohmann::json(std::string(kCaptureLink))); });
}

}  // namespace quoma
