#pragma once

#include <filesystem>
#include <optional>

namespace quoma::platform {

// The user's data folder ($XDG_DATA_HOME, default ~/.local/share): the base of the web view's data
// folder. nullopt when it resolves to an empty or relative path.
std::optional<std::filesystem::path> user_data_dir();

// The user's configuration folder ($XDG_CONFIG_HOME, default ~/.config): the home of the window
// state. nullopt when it resolves to an empty or relative path.
std::optional<std::filesystem::path> user_config_dir();

// The user's state folder ($XDG_STATE_HOME, default ~/.local/state): the home of what the program
// keeps between runs that is neither configuration nor data. nullopt as above.
std::optional<std::filesystem::path> user_state_dir();

}  // namespace quoma::platform
