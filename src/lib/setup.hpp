#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "src/framework/shortcuts.hpp"
#include "src/framework/window_spec.hpp"
#include "src/lib/profile_dir.hpp"
#include "src/platform/message_dialog.hpp"

namespace quoma {

namespace framework {
class App;
}

inline constexpr std::string_view kDialogTitle = "Corvane Quoma";
inline constexpr std::string_view kDataFolderFailureText =
    "Unable to prepare the Corvane Quoma data folder. The original profile has been preserved. "
    "Check free disk space and folder permissions, then try again.";

// What the setup step needs of the running application; tests give fakes.
class SetupHost {
 public:
  virtual ~SetupHost() = default;
  // The first configured window definition ("main"), or nullopt.
  virtual std::optional<framework::WindowSpec> main_window() = 0;
  // The base folder of the data folder (the user's data folder), or nullopt.
  virtual std::optional<std::filesystem::path> data_base() = 0;
  virtual IoStatus prepare_profile(const std::filesystem::path& legacy,
                                   const std::filesystem::path& target) = 0;
  virtual void show_message(platform::MessageKind kind, std::string_view title,
                            std::string_view text) = 0;
  // Builds the window with `data_dir` as its web view's data folder; nullopt or the error's text.
  virtual std::optional<std::string> build_window(const framework::WindowSpec& spec,
                                                  const std::filesystem::path& data_dir) = 0;
  virtual std::optional<std::string> register_shortcut(std::string_view accelerator,
                                                       framework::ShortcutHandler handler) = 0;
  virtual std::ostream& error_stream() = 0;
  // The capture shortcut's handler, bound to this application.
  virtual framework::ShortcutHandler capture_handler() = 0;
  // Whether the desktop's theme is dark (the web view's "prefers-color-scheme" follows it).
  virtual bool prefers_dark() = 0;
};

// The page's background in the light and dark themes, which the window shows until it paints.
inline constexpr std::string_view kLightBackground = "#ffffff";
inline constexpr std::string_view kDarkBackground = "#18181b";

// The setup step: data folder, then window "main" on it (in the background its page last asked
// for, else the desktop theme's), then the capture shortcut. Returns
// nullopt or the error that ends start-up.
std::optional<std::string> setup_app(SetupHost& host);

// The setup step of the running application.
std::optional<std::string> setup_app(framework::App& app);

}  // namespace quoma
