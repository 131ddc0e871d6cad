/*
 * Assembles the application and runs its GTK main loop. The builder collects the parts and moves
 * them into an App, which prepares the display, the router and the facilities before anything is
 * shown. run() then starts the loop and performs the setup step inside it; page calls go from each
 * web view through the router, and the loop ends when no open window is left. Closed windows stay
 * in the window list until the App is destroyed, so code that wants open ones has to check gtk().
 */
#include "src/framework/app.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "src/framework/bridge.hpp"
#include "src/framework/core_groups.hpp"
#include "src/framework/plugins/core_app.hpp"
#include "src/framework/plugins/core_webview.hpp"
#include "src/framework/plugins/core_window.hpp"

namespace quoma::framework {

AppBuilder& AppBuilder::commands(NativeDispatch dispatch) {
  commands_ = std::move(dispatch);
  return *this;
}

AppBuilder& AppBuilder::runtime(std::shared_ptr<TaskRuntime> runtime) {
  runtime_ = std::move(runtime);
  return *this;
}

AppBuilder& AppBuilder::facility(std::unique_ptr<Facility> facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

// Moves the collected parts out of the builder, so one builder serves for one build. On an early
// error return the half-built App is destroyed, with its loop still null.
std::variant<std::unique_ptr<App>, std::string> AppBuilder::build(AppSettings settings) {
  std::unique_ptr<App> app(new App(std::move(settings), std::move(commands_), std::move(runtime_),
                                   std::move(facilities_), std::move(setup_)));
  // The queue and the router do not exist yet at this point, so before_display() must not use
  // them; init() below can.
  for (auto& facility : app->facilities_) {
    if (auto error = facility->before_display(*app)) {
      return "facility " + std::string(facility->name()) + ": " + *error;
    }
  }
  // X11 first (XWayland on a Wayland desktop): window positions and the global shortcut need it.
  gdk_set_allowed_backends("x11,wayland");
  // gtk_init_check() reports a missing display, where gtk_init() would end the process, so the
  // caller gets an error text.
  if (!gtk_init_check(nullptr, nullptr)) return std::string("cannot open the display");
  app->queue_ =
      app->settings_.queue ? app->settings_.queue : std::make_shared<platform::GlibMainQueue>();
  app->router_ = std::make_unique<Router>(app->invoke_key_, app->settings_.authority, app->plugins_,
                                          app->commands_);
  app->register_core_groups();
  for (auto& facility : app->facilities_) {
    if (auto error = facility->init(*app)) {
      return "facility " + std::string(facility->name()) + ": " + *error;
    }
  }
  return app;
}

App::App(AppSettings settings, NativeDispatch commands, std::shared_ptr<TaskRuntime> runtime,
         std::vector<std::unique_ptr<Facility>> facilities, SetupStep setup)
    : settings_(std::move(settings)),
      commands_(std::move(commands)),
      runtime_(std::move(runtime)),
      facilities_(std::move(facilities)),
      setup_(std::move(setup)),
      invoke_key_(make_invoke_key()),
      plugins_(std::make_shared<PluginRegistry>()),
      shortcuts_(std::make_unique<NoShortcutBackend>()) {}

// Windows go first, while everything their callbacks reach through the App is still alive. Left to
// member order, the managed state would be destroyed before them. The loop is null when run() was
// never called.
App::~App() {
  windows_.clear();
  context_.reset();
  if (loop_ != nullptr) g_main_loop_unref(loop_);
}

void App::register_core_groups() {
  register_event_commands(*this);
  register_resource_commands(*this);
  register_app_commands(plugins(),
                        {settings_.product_name, settings_.version, settings_.identifier});
  register_window_commands(*this);
  register_webview_commands(*this);
}

const WindowSpec* App::window_spec(std::string_view label) const {
  for (const auto& spec : settings_.windows) {
    if (spec.label == label) return &spec;
  }
  return nullptr;
}

// A URL that contains "://" passes unchanged; anything else becomes a path on the local origin, so
// "a/b" and "/a/b" both give "/a/b" there.
std::string App::resolve_url(const std::string& url) const {
  if (url.find("://") != std::string::npos) return url;
  std::string path = url.empty() || url.front() != '/' ? "/" + url : url;
  return std::string(kLocalOrigin) + path;
}

// A WebDriver session drives the main window's view, the first window the program builds; it
// gets no other (the page cannot open windows either).
void App::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                gpointer data) {
  auto* app = static_cast<App*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->settings_.product_name.c_str());
  guint64 major = 0, minor = 0, micro = 0;
  // Parts that are not matched keep their zero: "1.4" gives 1, 4, 0. A version that does not start
  // with a number sets none.
  if (std::sscanf(app->settings_.version.c_str(),
                  "%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT ".%" G_GUINT64_FORMAT, &major, &minor,
                  &micro) >= 1) {
    webkit_application_info_set_version(info, major, minor, micro);
  }
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), app);
}

WebKitWebView* App::on_automation_view(WebKitAutomationSession*, gpointer data) {
  auto* app = static_cast<App*>(data);
  // The flag is never cleared, so a later session gets no view either. A request that comes before
  // the first window leaves it unset, and a later one can still succeed.
  if (app->automation_view_given_ || app->windows_.empty()) return nullptr;
  app->automation_view_given_ = true;
  Window& window = *app->windows_.front();
  // The session closes the browsing context it was given when it ends: the window goes with it.
  g_signal_connect(window.webview().widget(), "close", G_CALLBACK(+[](WebKitWebView*, gpointer w) {
                     // gtk() is null once the window has closed, and there is nothing left to
                     // destroy.
                     if (auto* gtk = static_cast<Window*>(w)->gtk())
                       gtk_widget_destroy(GTK_WIDGET(gtk));
                   }),
                   &window);
  return window.webview().widget();
}

Window& App::build_window(const WindowSpec& spec, const std::filesystem::path& data_dir) {
  // One context serves all windows and is made with the first call's data_dir. A different folder
  // in a later call reaches only that window's set_data_dir().
  if (!context_) {
    context_ = std::make_unique<WebContext>(data_dir, settings_.serve, settings_.automation,
                                            settings_.trusted_certificates);
    if (settings_.automation) {
      g_signal_connect(context_->get(), "automation-started", G_CALLBACK(on_automation_started),
                       this);
    }
  }
  WebViewOptions options;
  options.label = spec.label;
  options.window_label = spec.label;
  options.invoke_key = invoke_key_;
  options.queue = queue_;
  options.developer_extras = settings_.developer_extras;
  // Must pick the same window as on_automation_view(), which hands out the front one. WebKit
  // expects a session's view to have been created with this setting.
  options.controlled_by_automation = settings_.automation && windows_.empty();
  options.dispatch = [this](Call call, const Reply& reply) {
    return router_->dispatch(std::move(call), reply);
  };
  // The opener is looked up at the time of the call, so one set after the window was built still
  // takes effect.
  options.open_external = [this](const std::string& url) {
    if (external_opener_) external_opener_(url);
  };
  auto view = std::make_unique<WebView>(*context_, std::move(options));
  windows_.push_back(std::make_unique<Window>(spec, std::move(view)));
  Window& window = *windows_.back();
  window.set_data_dir(data_dir);
  window.on_destroyed([this, label = spec.label] { window_gone(label); });
  // Facilities and the focus events are connected before load() and show(), so they are in place
  // when the page starts.
  for (auto& facility : facilities_) facility->window_created(*this, window);
  connect_focus_events(*this, window);
  window.webview().load(resolve_url(spec.url));
  window.show();
  return window;
}

Window* App::window(std::string_view label) {
  for (auto& window : windows_) {
    // Closed windows keep their place in the list, so a label used again finds the open window and
    // not its predecessor.
    if (window->label() == label && window->gtk() != nullptr) return window.get();
  }
  return nullptr;
}

std::vector<Window*> App::windows() {
  std::vector<Window*> open;
  for (auto& window : windows_) {
    if (window->gtk() != nullptr) open.push_back(window.get());
  }
  return open;
}

void App::emit(std::string_view event, const nlohmann::json& payload) {
  for (Window* window : windows()) window->webview().emit(event, payload);
}

void App::set_shortcut_backend(std::unique_ptr<ShortcutBackend> backend) {
  shortcuts_ = std::move(backend);
}

void App::set_external_opener(std::function<void(const std::string& url)> opener) {
  external_opener_ = std::move(opener);
}

void App::window_gone(std::string) {
  // The last window closed: the program ends.
  if (windows().empty()) quit();
}

void App::quit() {
  if (loop_ != nullptr) g_main_loop_quit(loop_);
}

void App::run_setup() {
  if (!setup_) return;
  Status error;
  // GLib calls this step through C code, which an exception must not unwind, so a throw is turned
  // into the same error text as a returned failure.
  try {
    error = setup_(*this);
  } catch (const std::exception& fault) {
    error = fault.what();
  } catch (...) {
    error = "the setup step failed";
  }
  if (error) {
    std::cerr << "failed to setup app: error encountered during setup hook: " << *error << '\n';
    exit_code_ = 101;
    quit();
  }
}

int App::run() {
  loop_ = g_main_loop_new(nullptr, FALSE);
  // Setup runs as the loop's first work and not before it, because g_main_loop_run() would forget
  // an earlier quit(). High priority puts it ahead of ordinary events. If it builds no window, the
  // loop runs until something calls quit().
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        static_cast<App*>(data)->run_setup();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_main_loop_run(loop_);
  // After a failed setup the facilities' on_exit() is skipped.
  if (exit_code_ != 0) return exit_code_;
  for (auto& facility : facilities_) {
    // Caught for each facility separately, so that one failure does not keep the others from their
    // on_exit().
    try {
      facility->on_exit(*this);
    } catch (...) {
      std::cerr << "[app] facility " << facility->name() << " failed at exit\n";
    }
  }
  return 0;
}

}  // namespace quoma::framework
