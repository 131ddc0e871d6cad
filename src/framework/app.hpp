#pragma once

// The application framework the host runs on: a builder that takes the program's own command
// dispatch and the worker runtime, the facilities (in the order they are initialised) and the setup
// step; the built App owns the event loop, the windows with their web views, the page router and
// the managed state.
//
//   AppBuilder builder;
//   builder.commands(dispatch);                        // the program's own (non-"plugin:")
//   commands builder.runtime(runtime);                          // the workers facilities run tasks
//   on builder.facility(std::make_unique<MyFacility>());  // one line per facility, in order
//   builder.setup([](App& app) -> SetupResult { ... });
//   auto built = builder.build(settings);              // main thread
//   int code = std::get<std::unique_ptr<App>>(built)->run();
//
// A facility is plugged in by implementing Facility and adding one builder line (see
// src/lib/run_app.cpp). It may register page operations in app.plugins(), keep state with
// app.manage(), replace the shortcut backend, the external opener, or watch windows.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "config/permissions/acl.hpp"
#include "src/framework/router.hpp"
#include "src/framework/scheme.hpp"
#include "src/framework/shortcuts.hpp"
#include "src/framework/task_runtime.hpp"
#include "src/framework/window.hpp"
#include "src/framework/window_spec.hpp"
#include "src/platform/main_queue.hpp"

namespace quoma::framework {

class App;

// nullopt on success, else the error's text.
using Status = std::optional<std::string>;

class Facility {
 public:
  virtual ~Facility() = default;
  virtual std::string_view name() const = 0;
  // Runs before the display is opened, in registration order. A facility that must end the
  // process early (a second start handing over) does it here.
  virtual Status before_display(App&) { return std::nullopt; }
  // Runs during the build on the main thread, after the framework's own command groups, in
  // registration order. The first error stops the build.
  virtual Status init(App& app) = 0;
  // A window was built (before it is shown).
  virtual void window_created(App&, Window&) {}
  // The event loop ended; runs in registration order before the process exits.
  virtual void on_exit(App&) {}
};

// What the application is built from.
struct AppSettings {
  std::string identifier;
  std::string product_name;  // what "plugin:app|name" answers
  std::string version;       // what "plugin:app|version" answers
  std::map<std::string, nlohmann::json, std::less<>>
      facilities;  // per facility, from the configuration
  std::shared_ptr<const config::PermissionAuthority> authority;
  SchemeServer serve;
  std::vector<WindowSpec> windows;  // the configured window definitions, "main" first
  bool developer_extras = false;
  // Lets WebKit's WebDriver server drive the main window's web view (started with --automation).
  bool automation = false;
  // Server certificates the web views take for a host besides the system's trust: an end-to-end
  // program's loopback service. The shipped program names none.
  std::vector<TrustedCertificate> trusted_certificates;
  // The main thread's queue; made by the build when not given.
  std::shared_ptr<platform::MainQueue> queue;
};

using SetupStep = std::function<Status(App&)>;

class AppBuilder {
 public:
  AppBuilder& commands(NativeDispatch dispatch);
  AppBuilder& runtime(std::shared_ptr<TaskRuntime> runtime);
  AppBuilder& facility(std::unique_ptr<Facility> facility);
  AppBuilder& setup(SetupStep step);

  // Builds the application on the main thread: application state, the display, the framework's
  // command groups, then each facility's init in order. Returns the error's text on failure.
  std::variant<std::unique_ptr<App>, std::string> build(AppSettings settings);

 private:
  NativeDispatch commands_;
  std::shared_ptr<TaskRuntime> runtime_;
  std::vector<std::unique_ptr<Facility>> facilities_;
  SetupStep setup_;
};

class App {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop: the setup step first, then until the last window is gone. Returns 0
  // after a normal end (the facilities' on_exit has run), 101 when the setup step failed (its
  // error was written to standard error).
  int run();
  // Ends the event loop.
  void quit();

  const AppSettings& settings() const { return settings_; }
  const WindowSpec* window_spec(std::string_view label) const;
  PluginRegistry& plugins() { return *plugins_; }
  Router& router() { return *router_; }
  const std::shared_ptr<platform::MainQueue>& queue() const { return queue_; }
  const std::shared_ptr<TaskRuntime>& runtime() const { return runtime_; }
  const std::string& invoke_key() const { return invoke_key_; }

  // Builds a window and its web view with `data_dir` as the browser data folder, and shows it.
  Window& build_window(const WindowSpec& spec, const std::filesystem::path& data_dir);
  Window* window(std::string_view label);
  std::vector<Window*> windows();

  // Sends an event to the listeners of every local page.
  void emit(std::string_view event, const nlohmann::json& payload);

  ShortcutBackend& shortcuts() { return *shortcuts_; }
  void set_shortcut_backend(std::unique_ptr<ShortcutBackend> backend);

  // Where http and https navigations that the guard stops are sent (the opener facility sets the
  // system handler). Without one they are only stopped.
  void set_external_opener(std::function<void(const std::string& url)> opener);

  // Managed state: one object per type, kept for the life of the application.
  template <class T>
  void manage(std::shared_ptr<T> state) {
    state_[std::type_index(typeid(T))] = std::move(state);
  }
  template <class T>
  T* state() const {
    auto found = state_.find(std::type_index(typeid(T)));
    return found == state_.end() ? nullptr : static_cast<T*>(found->second.get());
  }

 private:
  friend class AppBuilder;
  App(AppSettings settings, NativeDispatch commands, std::shared_ptr<TaskRuntime> runtime,
      std::vector<std::unique_ptr<Facility>> facilities, SetupStep setup);
  void register_core_groups();
  void window_gone(std::string label);
  void run_setup();
  std::string resolve_url(const std::string& url) const;
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer data);
  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data);

  AppSettings settings_;
  NativeDispatch commands_;
  std::shared_ptr<TaskRuntime> runtime_;
  std::vector<std::unique_ptr<Facility>> facilities_;
  SetupStep setup_;
  std::shared_ptr<platform::MainQueue> queue_;
  std::string invoke_key_;
  std::shared_ptr<PluginRegistry> plugins_;
  std::unique_ptr<Router> router_;
  std::unique_ptr<ShortcutBackend> shortcuts_;
  std::function<void(const std::string&)> external_opener_;
  std::unique_ptr<WebContext> context_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::map<std::type_index, std::shared_ptr<void>> state_;
  GMainLoop* loop_ = nullptr;
  int exit_code_ = 0;
  bool automation_view_given_ = false;
};

}  // namespace quoma::framework
