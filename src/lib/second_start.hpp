#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/framework/foreground.hpp"
#include "src/framework/shortcuts.hpp"

namespace quoma {

// The event that hands the page a deep link (a forwarded argument or the capture link).
inline constexpr std::string_view kDeepLinkEvent = "corvane://deep-link";
// The link the capture shortcut sends.
inline constexpr std::string_view kCaptureLink = "corvane-quoma://capture";
// The capture shortcut, registered by the setup step.
inline constexpr std::string_view kCaptureAccelerator = "CmdOrCtrl+Shift+Space";

using framework::ForegroundApp;
using framework::ForegroundWindow;
using framework::ShortcutState;

// The program was started again with `args` (program path first) in `cwd`: bring "main" forward
// and forward the first argument to the page.
void on_second_instance(ForegroundApp& app, const std::vector<std::string>& args,
                        const std::string& cwd);

// The capture shortcut was pressed or released: on a press, bring "main" forward and ask the page
// for its capture view.
void on_capture_shortcut(ForegroundApp& app, ShortcutState state);

}  // namespace quoma
