/*
 * Starts the desktop's default handler for a URL through GIO, and copies the failure's message
 * before the GError that owns it is freed.
 */
#include "src/platform/launcher.hpp"

#include <gio/gio.h>

namespace quoma::platform {

std::optional<std::string> SystemLauncher::open_uri(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return std::nullopt;
  std::string text = error != nullptr ? error->message : "no handler for the URL";
  g_clear_error(&error);
  return text;
}

}  // namespace quoma::platform
