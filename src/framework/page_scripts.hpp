#pragma once

#include <string>
#include <string_view>

namespace quoma::framework {

// The name of the script message handler the bridge posts to.
inline constexpr const char* kIpcHandlerName = "quomaIpc";

// The bridge: defines the frozen global window.__QUOMA_HOST__ {invoke, transformCallback,
// unregisterCallback, __dispatch} with `invoke_key` baked into its closure.
std::string bridge_script(std::string_view invoke_key);

// Sends external links (target "_blank", or Ctrl/Shift-clicked; http, https, mailto, tel) to
// "plugin:opener|open_url" instead of navigating.
std::string_view link_click_script();

}  // namespace quoma::framework
