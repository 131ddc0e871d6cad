#pragma once

#include <memory>
#include <string_view>

#include "src/framework/app.hpp"
#include "src/framework/foreground.hpp"

namespace quoma::framework {

// The events with which the page learns that a window gained or lost the focus (payload null).
inline constexpr std::string_view kWindowFocusEvent = "window://focus";
inline constexpr std::string_view kWindowBlurEvent = "window://blur";

// Window operations; each answers false when the window is already gone.
bool show_window(Window& window);
bool unminimize_window(Window& window);
bool focus_window(Window& window);

// "plugin:window|…": set_title, title, set_focus, unminimize, internal_toggle_maximize, the is_*
// queries, positions, sizes, scale_factor, theme and get_all_windows. Each takes the window's
// `label`.
void register_window_commands(App& app);

// Sends "window://focus" and "window://blur" to the pages when `window` gains or loses the focus.
void connect_focus_events(App& app, Window& window);

// The running application as the second-start and capture callbacks see it: its windows, its
// events and the deep-link facility (once that is initialised).
std::shared_ptr<ForegroundApp> make_foreground_app(App& app);

}  // namespace quoma::framework
