#pragma once

// One system-wide shortcut through the desktop's own shortcut service: the XDG desktop portal's
// GlobalShortcuts interface (org.freedesktop.portal.GlobalShortcuts) on the session bus, which
// Wayland sessions offer instead of key grabs. A session is created, the shortcut is bound with
// its preferred trigger (the desktop may let the user change it), and the portal's Activated and
// Deactivated signals become a press and a release on the main thread.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/framework/shortcuts.hpp"

namespace quoma::framework {

// The portal's trigger text for an accelerator: "CmdOrCtrl+Shift+Space" → "CTRL+SHIFT+space"
// (modifiers CTRL, SHIFT, ALT, LOGO; the key as its XKB name). nullopt when it does not parse.
std::optional<std::string> portal_trigger(std::string_view accelerator);

class GlobalShortcutPortal {
 public:
  using Handler = std::function<void(ShortcutState)>;
  // What the portal answered in the end; the text of a failure, or nullopt once bound.
  using Outcome = std::function<void(std::optional<std::string> failure)>;

  // Whether `bus` offers the GlobalShortcuts interface of the desktop portal.
  static bool available(GDBusConnection* bus);

  // Starts binding `accelerator` as the shortcut `id`, described to the user by `description`.
  // The conversation with the portal runs on the main context; `outcome` runs once it ends.
  GlobalShortcutPortal(GDBusConnection* bus, std::string id, std::string description,
                       std::string trigger, Handler handler, Outcome outcome);
  ~GlobalShortcutPortal();
  GlobalShortcutPortal(const GlobalShortcutPortal&) = delete;
  GlobalShortcutPortal& operator=(const GlobalShortcutPortal&) = delete;

 private:
  struct Conversation;
  std::unique_ptr<Conversation> conversation_;
};

}  // namespace quoma::framework
