#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quoma::framework {

enum class ShortcutState { pressed, released };

using ShortcutHandler = std::function<void(ShortcutState)>;

// Registers system-wide key combinations. The global-shortcut facility installs the real backend
// into the application; until then the application's backend refuses every registration.
class ShortcutBackend {
 public:
  virtual ~ShortcutBackend() = default;
  // Registers `accelerator` ("CmdOrCtrl+Shift+Space"); nullopt on success, else the error's text.
  virtual std::optional<std::string> register_accelerator(std::string_view accelerator,
                                                          ShortcutHandler handler) = 0;
};

// The backend of a build or session without global shortcuts.
class NoShortcutBackend final : public ShortcutBackend {
 public:
  std::optional<std::string> register_accelerator(std::string_view, ShortcutHandler) override {
    return std::string("no global shortcut backend");
  }
};

}  // namespace quoma::framework
