#pragma once

#include <optional>
#include <string>

namespace quoma::platform {

// Hands a URL to the desktop's default handler for its scheme (the browser, the mail program).
class Launcher {
 public:
  virtual ~Launcher() = default;
  // nullopt once the handler was started, else the failure's text.
  virtual std::optional<std::string> open_uri(const std::string& uri) = 0;
};

// The desktop's own handlers, through GIO.
class SystemLauncher final : public Launcher {
 public:
  std::optional<std::string> open_uri(const std::string& uri) override;
};

}  // namespace quoma::platform
