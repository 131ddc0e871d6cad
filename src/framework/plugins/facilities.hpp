#pragma once

// The facilities of the host that wrap the layers of this folder for the application framework:
// single instance, deep links, the global shortcut and window placement.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/framework/app.hpp"
#include "src/framework/foreground.hpp"
#include "src/framework/plugins/deep_link.hpp"
#include "src/framework/plugins/single_instance.hpp"
#include "src/framework/plugins/window_state.hpp"

namespace quoma::framework {

// This process's own command line (program path first), as the kernel keeps it.
std::vector<std::string> process_command_line();

// Claims the single instance before the display is opened; a later start hands its command line
// and working directory to the running instance and ends here with exit code 0. In the running
// instance each second start runs `on_second_start` on the main thread.
class SingleInstanceFacility final : public Facility {
 public:
  explicit SingleInstanceFacility(SecondStartHandler on_second_start)
      : on_second_start_(std::move(on_second_start)) {}
  std::string_view name() const override { return "single-instance"; }
  Status before_display(App& app) override;
  Status init(App& app) override;

 private:
  SecondStartHandler on_second_start_;
  std::unique_ptr<SingleInstance> instance_;
};

// Records the deep link of this process's command line and answers
// "plugin:deep-link|get_current". Its schemes come from the facility's settings in the
// configuration ({"desktop":{"schemes":[…]}} under "deep-link").
class DeepLinkFacility final : public Facility {
 public:
  std::string_view name() const override { return "deep-link"; }
  Status init(App& app) override;
};

// The schemes listed in the deep-link facility's settings; none when the shape differs.
std::vector<std::string> deep_link_schemes(const nlohmann::json& settings);

// Installs the shortcut backend (an X11 key grab, or the desktop portal's GlobalShortcuts on a
// Wayland session); the setup step registers the capture shortcut through it.
class GlobalShortcutFacility final : public Facility {
 public:
  std::string_view name() const override { return "global-shortcut"; }
  Status init(App& app) override;
};

// Restores each window's size, position and maximized state when it is built and writes them to
// "<config dir>/<identifier>/.window-state.json" when the program ends.
class WindowStateFacility final : public Facility {
 public:
  std::string_view name() const override { return "window-state"; }
  Status init(App& app) override;
  void window_created(App& app, Window& window) override;
  void on_exit(App& app) override;

 private:
  std::unique_ptr<WindowStateKeeper> keeper_;
};

}  // namespace quoma::framework
