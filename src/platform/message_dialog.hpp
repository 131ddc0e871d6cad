#pragma once

#include <string>

namespace quoma::platform {

enum class MessageKind { info, warning, error };

// Shows a modal message box without an owner window and one OK button; returns when the user has
// closed it. Main thread, after the display is open.
void show_message_dialog(MessageKind kind, const std::string& title, const std::string& text);

}  // namespace quoma::platform
