/*
 * Connects single-instance handling, deep links, the global shortcut and window placement to the
 * application's start and end. The instance claim comes before the display is opened, so a second
 * start can end early; the init steps then create the shared objects and register what depends on
 * them. Second starts reach the running program through the foreground view, which can pass their
 * command line to the deep links. Window placement is tracked from window creation and saved at
 * exit.
 */
#include "src/framework/plugins/facilities.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "src/framework/plugins/core_window.hpp"
#include "src/framework/plugins/global_shortcut_portal.hpp"
#include "src/framework/plugins/global_shortcut_x11.hpp"
#include "src/platform/xdg_dirs.hpp"

namespace quoma::framework {
namespace {

// Doubles the buffer while getcwd reports ERANGE, 4096 to 8192 and so on; other failures give an
// empty string.
std::string working_directory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// Keeps every registered shortcut for the life of the application: grabbed on an X11 display,
// else bound through the desktop portal's shortcut service where the session offers it (Wayland).
class DesktopShortcutBackend final : public ShortcutBackend {
 public:
  std::optional<std::string> register_accelerator(std::string_view accelerator,
                                                  ShortcutHandler handler) override {
    if (x11_display_in_use()) {
      auto registration = GlobalShortcutX11::register_shortcut(accelerator, std::move(handler));
      if (auto* error = std::get_if<std::string>(&registration)) return *error;
      grabs_.push_back(std::move(std::get<std::unique_ptr<GlobalShortcutX11>>(registration)));
      return std::nullopt;
    }
    // An accelerator that cannot be translated is refused before the session bus is contacted.
    const auto trigger = portal_trigger(accelerator);
    if (!trigger) return std::string("unknown accelerator ") + std::string(accelerator);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const bool offered = GlobalShortcutPortal::available(bus);
    if (offered) {
      const std::string shown(accelerator);
      // The id comes from the number of portals held so far: the first is shortcut-1, the second
      // shortcut-2. A failure handed to the callback is only printed; the caller gets nullopt
      // either way.
      portals_.push_back(std::make_unique<GlobalShortcutPortal>(
          bus, "shortcut-" + std::to_string(portals_.size() + 1), "Corvane Quoma", *trigger,
          std::move(handler), [shown](std::optional<std::string> failure) {
            if (failure)
              std::cerr << "[shortcut] could not register " << shown << ": " << *failure << '\n';
          }));
    }
    // Drops the reference from g_bus_get_sync whether or not the portal was offered, which is why
    // the error return waits until after it.
    if (bus != nullptr) g_object_unref(bus);
    if (!offered) return std::string("neither an X11 display nor the desktop's shortcut portal");
    return std::nullopt;
  }

 private:
  std::vector<std::unique_ptr<GlobalShortcutX11>> grabs_;
  std::vector<std::unique_ptr<GlobalShortcutPortal>> portals_;
};

}  // namespace

std::vector<std::string> process_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < raw.size()) {
    // A zero byte ends each argument. For "app", 0, "x", 0 the first argument ends at index 3 and
    // the second at 5; start then becomes 6, the size, so no empty last argument appears. Empty
    // arguments in between are kept.
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

Status SingleInstanceFacility::before_display(App& app) {
  SingleInstance::Options options;
  options.folder = SingleInstance::default_folder(app.settings().identifier);
  auto claim = SingleInstance::claim(options, {process_command_line(), working_directory()});
  if (auto* failure = std::get_if<SingleInstance::Failure>(&claim)) return failure->message;
  if (std::holds_alternative<SingleInstance::HandedOver>(claim)) {
    // A second start: nothing was opened or started yet that needs an orderly end.
    std::fflush(nullptr);
    // _exit skips atexit handlers and static destructors and does not flush stdio, hence the flush
    // just above.
    _exit(0);
  }
  instance_ = std::move(std::get<std::unique_ptr<SingleInstance>>(claim));
  return std::nullopt;
}

Status SingleInstanceFacility::init(App& app) {
  std::shared_ptr<ForegroundApp> foreground = make_foreground_app(app);
  app.manage<ForegroundApp>(foreground);
  // before_display must have run first, since it sets instance_. The served callback shares
  // ownership of the foreground view.
  if (instance_ && on_second_start_) {
    instance_->serve([foreground, handler = on_second_start_](SecondStart start) {
      handler(*foreground, start.args, start.cwd);
    });
  }
  return std::nullopt;
}

std::vector<std::string> deep_link_schemes(const nlohmann::json& settings) {
  std::vector<std::string> schemes;
  if (!settings.is_object()) return schemes;
  auto desktop = settings.find("desktop");
  if (desktop == settings.end() || !desktop->is_object()) return schemes;
  auto list = desktop->find("schemes");
  if (list == desktop->end() || !list->is_array()) return schemes;
  for (const auto& scheme : *list) {
    if (scheme.is_string()) schemes.push_back(scheme.get<std::string>());
  }
  return schemes;
}

Status DeepLinkFacility::init(App& app) {
  const auto& settings = app.settings().facilities;
  // Missing settings become a null JSON value, which deep_link_schemes turns into an empty list,
  // so no link is accepted.
  auto own = settings.find("deep-link");
  auto links = std::make_shared<DeepLinks>(
      deep_link_schemes(own == settings.end() ? nlohmann::json() : own->second),
      [&app](std::string_view event, const nlohmann::json& payload) { app.emit(event, payload); });
  app.manage<DeepLinks>(links);
  // This process's own link is recorded before the command is registered, so get_current can
  // answer it from the first call.
  links->handle_command_line(process_command_line());
  app.plugins().add("deep-link", "get_current", [links](PluginCall&, const Reply& reply) {
    reply.send(Answer::success(links->current()));
  });
  return std::nullopt;
}

Status GlobalShortcutFacility::init(App& app) {
  app.set_shortcut_backend(std::make_unique<DesktopShortcutBackend>());
  return std::nullopt;
}

Status WindowStateFacility::init(App& app) {
  // Without a usable configuration folder windows keep their configured placement.
  if (auto config_dir = platform::user_config_dir()) {
    keeper_ = std::make_unique<WindowStateKeeper>(
        window_state_file(*config_dir, app.settings().identifier));
  }
  return std::nullopt;
}

void WindowStateFacility::window_created(App&, Window& window) {
  if (keeper_ && window.gtk() != nullptr) keeper_->attach(window.gtk(), window.label());
}

void WindowStateFacility::on_exit(App&) {
  if (!keeper_) return;
  // A failed save is only printed and does not stop the exit.
  if (auto error = keeper_->save()) std::cerr << "[window-state] " << *error << '\n';
}

}  // namespace quoma::framework
