/*
 * Runs the start-up steps that need the built app: profile folder, main window, capture shortcut.
 * The sequence itself works on a SetupHost, and the class here maps each of its requests to the
 * real app, file system and desktop. A returned text means that setup failed, nullopt that it
 * succeeded.
 */
#include "src/lib/setup.hpp"

#include <iostream>

#include "src/framework/app.hpp"
#include "src/framework/window.hpp"
#include "src/lib/second_start.hpp"
#include "src/platform/xdg_dirs.hpp"

namespace quoma {
namespace {

// The setup host of the real application.
class AppSetupHost final : public SetupHost {
 public:
  explicit AppSetupHost(framework::App& app) : app_(app) {}

  std::optional<framework::WindowSpec> main_window() override {
    if (app_.settings().windows.empty()) return std::nullopt;
    return app_.settings().windows.front();
  }
  std::optional<std::filesystem::path> data_base() override { return platform::user_data_dir(); }
  IoStatus prepare_profile(const std::filesystem::path& legacy,
                           const std::filesystem::path& target) override {
    return prepare_profile_dir(legacy, target);
  }
  void show_message(platform::MessageKind kind, std::string_view title,
                    std::string_view text) override {
    platform::show_message_dialog(kind, std::string(title), std::string(text));
  }
  std::optional<std::string> build_window(const framework::WindowSpec& spec,
                                          const std::filesystem::path& data_dir) override {
    app_.build_window(spec, data_dir);
    return std::nullopt;
  }
  std::optional<std::string> register_shortcut(std::string_view accelerator,
                                               framework::ShortcutHandler handler) override {
    return app_.shortcuts().register_accelerator(accelerator, std::move(handler));
  }
  std::ostream& error_stream() override { return std::cerr; }
  // Without a registered ForegroundApp the shortcut gets a handler that does nothing. Otherwise
  // the handler keeps a raw pointer, so that object must outlive the shortcut.
  framework::ShortcutHandler capture_handler() override {
    auto* foreground = app_.state<ForegroundApp>();
    if (foreground == nullptr) return [](ShortcutState) {};
    return [foreground](ShortcutState state) { on_capture_shortcut(*foreground, state); };
  }
  bool prefers_dark() override { return framework::prefers_dark(gtk_settings_get_default()); }

 private:
  framework::App& app_;
};

}  // namespace

// The order matters: the profile folder must be ready before the remembered background is looked
// up in it and before the window is built on it.
std::optional<std::string> setup_app(SetupHost& host) {
  auto window = host.main_window();
  if (!window) return std::string("the configuration defines no window");
  auto base = host.data_base();
  if (!base) return std::string("unable to resolve the local data folder");
  ProfilePaths paths = profile_paths(*base);
  if (auto error = host.prepare_profile(paths.legacy, paths.data)) {
    // The user sees a fixed text, while the caller gets the detailed cause.
    host.show_message(platform::MessageKind::error, kDialogTitle, kDataFolderFailureText);
    return error->text();
  }
  // A remembered colour wins; the desktop's dark or light preference decides only when there is
  // none. It has to be set before build_window receives the specification.
  window->background =
      framework::remembered_background(paths.data)
          .value_or(std::string(host.prefers_dark() ? kDarkBackground : kLightBackground));
  if (auto error = host.build_window(*window, paths.data)) return error;
  // A shortcut that cannot be registered is only logged, since the app remains usable without it;
  // the earlier failures end the setup.
  if (auto error = host.register_shortcut(kCaptureAccelerator, host.capture_handler())) {
    host.error_stream() << "[shortcut] could not register " << kCaptureAccelerator << ": " << *error
                        << '\n';
  }
  return std::nullopt;
}

std::optional<std::string> setup_app(framework::App& app) {
  // The host may live on the stack because the capture handler holds the ForegroundApp pointer and
  // not the host.
  AppSetupHost host(app);
  return setup_app(host);
}

}  // namespace quoma
