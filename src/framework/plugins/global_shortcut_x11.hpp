#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "src/framework/shortcuts.hpp"

namespace quoma::framework {

// A key combination as X11 names it: modifier mask bits (ShiftMask, ControlMask, Mod1Mask,
// Mod4Mask) and one key symbol.
struct X11Accelerator {
  unsigned modifiers = 0;
  unsigned long keysym = 0;
};

// Reads an accelerator such as "CmdOrCtrl+Shift+Space": modifiers "CmdOrCtrl", "CommandOrControl",
// "Ctrl", "Control", "Shift", "Alt", "Super", "Meta" (any case), then one key (a letter, a digit,
// "Space", "Enter", "Tab", "Escape", or an X key name such as "F5"). nullopt when it does not
// parse.
std::optional<X11Accelerator> parse_x11_accelerator(std::string_view text);

// Whether GDK's display is an X11 one (an X11 session, or XWayland chosen with GDK_BACKEND).
bool x11_display_in_use();

// One system-wide shortcut on the X11 display of GDK. The key is grabbed on the root window, so
// the program sees it whichever window has the focus. Holding the keys gives one press, and letting
// go one release; both arrive on the main thread.
class GlobalShortcutX11 {
 public:
  using Handler = std::function<void(ShortcutState)>;
  using Registration = std::variant<std::unique_ptr<GlobalShortcutX11>, std::string>;

  // Grabs `accelerator`, or answers why it cannot (no X11 display, an unknown key, the
  // combination taken by another program).
  static Registration register_shortcut(std::string_view accelerator, Handler handler);

  ~GlobalShortcutX11();
  GlobalShortcutX11(const GlobalShortcutX11&) = delete;
  GlobalShortcutX11& operator=(const GlobalShortcutX11&) = delete;

 private:
  struct Grab;
  explicit GlobalShortcutX11(std::unique_ptr<Grab> grab);

  std::unique_ptr<Grab> grab_;
};

}  // namespace quoma::framework
