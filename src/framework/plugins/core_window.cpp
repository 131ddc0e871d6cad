/*
 * Carries out the window commands a page sends and reports focus changes back to it. A command
 * arrives with a label; two registration helpers parse it, look the window up and turn a bad
 * argument or a missing window into a failure answer, which leaves the registered lambdas with the
 * GTK work. The show, unminimize and focus functions are shared between those commands and the
 * foreground view handed to other callbacks. The handlers keep a reference to the application,
 * which therefore has to outlive them.
 */
#include "src/framework/plugins/core_window.hpp"

#include <gdk/gdkx.h>

#include "src/framework/command_args.hpp"
#include "src/framework/plugins/deep_link.hpp"

namespace quoma::framework {
namespace {

// Gives the timestamp for a focus request. Window managers on X11 may refuse to raise a window
// whose request carries an old or missing time, so the server is asked for its present time, at
// the price of a round trip. A window not yet realized has no GdkWindow and, like a non-X11 one,
// gets GDK_CURRENT_TIME.
guint32 current_server_time(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk)) return gdk_x11_get_server_time(gdk);
  return GDK_CURRENT_TIME;
}

// An unrealized window answers no state bits, so the queries built on this say false instead of
// failing.
GdkWindowState gdk_state(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk != nullptr ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

// GTK 3 measures in logical pixels while the page gets device pixels: at scale 2 the point (10,
// 20) is answered as x 20, y 40. The size function below multiplies in the same way.
nlohmann::json position(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }
nlohmann::json size(int width, int height, int scale) {
  return {{"width", width * scale}, {"height", height * scale}};
}

std::string theme_of(GtkWindow* window) {
  return prefers_dark(gtk_widget_get_settings(GTK_WIDGET(window))) ? "dark" : "light";
}

using WindowQuery = std::function<nlohmann::json(App&, Window&, GtkWindow*)>;

// Registers a command that reads the window named by `label` and answers one value.
void add_query(App& app, const char* command, WindowQuery query) {
  // The query runs only with a window whose GTK side still exists, so it may use its GtkWindow
  // pointer without a check. Actions without a result use this helper too and answer null.
  app.plugins().add("window", command,
                    [&app, query = std::move(query)](PluginCall& call, const Reply& reply) {
                      ArgReader args(call.command, call.payload);
                      std::string label = args.string("label");
                      if (!args.ok()) return reply.send(Answer::failure(args.error()));
                      Window* window = app.window(label);
                      if (window == nullptr || window->gtk() == nullptr)
                        return reply.send(Answer::failure("window not found"));
                      reply.send(Answer::success(query(app, *window, window->gtk())));
                    });
}

class AppForeground final : public ForegroundApp {
 public:
  explicit AppForeground(App& app) : app_(app) {}

  ForegroundWindow* find_window(std::string_view label) override {
    Window* window = app_.window(label);
    if (window == nullptr) return nullptr;
    // One handle is reused for every lookup: the returned pointer stays valid as long as this
    // object, but the next successful find_window makes it refer to the newly found window.
    current_ = Handle(*window);
    return &current_;
  }
  bool emit(std::string_view event, const nlohmann::json& payload) override {
    app_.emit(event, payload);
    return true;
  }
  void handle_deep_link_command_line(const std::vector<std::string>& args) override {
    // Until the deep-link facility has stored its DeepLinks there is nothing to take the command
    // line, and it is dropped.
    if (auto* links = app_.state<DeepLinks>()) links->handle_command_line(args);
  }

 private:
  // Borrows the window without owning it. The operations answer false for a handle built without a
  // window and otherwise pass on the result of the shared functions below.
  class Handle final : public ForegroundWindow {
   public:
    Handle() = default;
    explicit Handle(Window& window) : window_(&window) {}
    bool show() override { return window_ != nullptr && show_window(*window_); }
    bool unminimize() override { return window_ != nullptr && unminimize_window(*window_); }
    bool set_focus() override { return window_ != nullptr && focus_window(*window_); }

   private:
    Window* window_ = nullptr;
  };

  App& app_;
  Handle current_;
};

// Registers a command that sets one text `value` of the window named by `label`; the setter
// answers the failure's text, or nullopt.
using WindowSetter = std::function<std::optional<std::string>(Window&, const std::string& value)>;
void add_setter(App& app, const char* command, WindowSetter set) {
  app.plugins().add("window", command, [&app, set](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    std::string label = args.string("label");
    std::string value = args.string("value");
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    Window* window = app.window(label);
    // Unlike add_query, this does not look at the window's GTK pointer; a setter that needs it has
    // to check for itself.
    if (window == nullptr) return reply.send(Answer::failure("window not found"));
    if (auto failure = set(*window, value)) return reply.send(Answer::failure(*failure));
    reply.send(Answer::success());
  });
}

}  // namespace

bool show_window(Window& window) {
  if (window.gtk() == nullptr) return false;
  window.show();
  return true;
}

bool unminimize_window(Window& window) {
  if (window.gtk() == nullptr) return false;
  gtk_window_deiconify(window.gtk());
  return true;
}

bool focus_window(Window& window) {
  if (window.gtk() == nullptr) return false;
  gtk_window_present_with_time(window.gtk(), current_server_time(window.gtk()));
  return true;
}

void register_window_commands(App& app) {
  PluginRegistry& plugins = app.plugins();
  add_setter(app, "set_title", [](Window& window, const std::string& value) {
    window.set_title(value);
    return std::optional<std::string>();
  });
  add_setter(app, "set_background_color", [](Window& window, const std::string& value) {
    if (window.set_remembered_background(value)) return std::optional<std::string>();
    return std::optional<std::string>("the background must be a colour #rrggbb");
  });
  add_query(app, "title", [](App&, Window& w, GtkWindow*) { return nlohmann::json(w.title()); });
  add_query(app, "set_focus", [](App&, Window& w, GtkWindow*) {
    focus_window(w);
    return nlohmann::json(nullptr);
  });
  add_query(app, "unminimize", [](App&, Window& w, GtkWindow*) {
    unminimize_window(w);
    return nlohmann::json(nullptr);
  });
  add_query(app, "internal_toggle_maximize", [](App& a, Window& w, GtkWindow* g) {
    const WindowSpec* spec = a.window_spec(w.label());
    // A window without a spec counts as maximizable. The same condition answers is_maximizable, so
    // change the two together, or the page may offer a button that does nothing.
    if ((spec == nullptr || spec->maximizable) && gtk_window_get_resizable(g)) {
      if (gtk_window_is_maximized(g)) {
        gtk_window_unmaximize(g);
      } else {
        gtk_window_maximize(g);
      }
    }
    return nlohmann::json(nullptr);
  });
  // Nothing in the program keeps a window above the others.
  add_query(app, "is_always_on_top",
            [](App&, Window&, GtkWindow*) { return nlohmann::json(false); });
  add_query(app, "is_closable", [](App&, Window&, GtkWindow* g) {
    // gboolean is an int; without the cast to bool the page would receive 1 or 0 in place of true
    // or false.
    return nlohmann::json(bool(gtk_window_get_deletable(g)));
  });
  add_query(app, "is_decorated", [](App&, Window&, GtkWindow* g) {
    return nlohmann::json(bool(gtk_window_get_decorated(g)));
  });
  add_query(app, "is_enabled", [](App&, Window&, GtkWindow* g) {
    return nlohmann::json(bool(gtk_widget_get_sensitive(GTK_WIDGET(g))));
  });
  add_query(app, "is_focused", [](App&, Window&, GtkWindow* g) {
    return nlohmann::json(bool(gtk_window_is_active(g)));
  });
  add_query(app, "is_fullscreen", [](App&, Window&, GtkWindow* g) {
    return nlohmann::json((gdk_state(g) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  });
  add_query(app, "is_maximizable", [](App& a, Window& w, GtkWindow* g) {
    const WindowSpec* spec = a.window_spec(w.label());
    return nlohmann::json((spec == nullptr || spec->maximizable) && gtk_window_get_resizable(g));
  });
  add_query(app, "is_maximized", [](App&, Window&, GtkWindow* g) {
    return nlohmann::json(bool(gtk_window_is_maximized(g)));
  });
  add_query(app, "is_minimizable", [](App& a, Window& w, GtkWindow*) {
    const WindowSpec* spec = a.window_spec(w.label());
    return nlohmann::json(spec == nullptr || spec->minimizable);
  });
  add_query(app, "is_minimized", [](App&, Window&, GtkWindow* g) {
    return nlohmann::json((gdk_state(g) & GDK_WINDOW_STATE_ICONIFIED) != 0);
  });
  add_query(app, "is_resizable", [](App&, Window&, GtkWindow* g) {
    return nlohmann::json(bool(gtk_window_get_resizable(g)));
  });
  add_query(app, "is_visible", [](App&, Window&, GtkWindow* g) {
    return nlohmann::json(bool(gtk_widget_get_visible(GTK_WIDGET(g))));
  });
  add_query(app, "inner_position", [](App&, Window&, GtkWindow* g) {
    int x = 0, y = 0;
    // Before the window is realized there is no origin to ask for, and the answer stays at 0, 0.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(g))) gdk_window_get_origin(gdk, &x, &y);
    return position(x, y, gtk_widget_get_scale_factor(GTK_WIDGET(g)));
  });
  add_query(app, "outer_position", [](App&, Window&, GtkWindow* g) {
    GdkRectangle frame{};
    // The frame extents include the window manager's borders and title bar, which the origin used
    // by inner_position leaves out.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(g)))
      gdk_window_get_frame_extents(gdk, &frame);
    return position(frame.x, frame.y, gtk_widget_get_scale_factor(GTK_WIDGET(g)));
  });
  add_query(app, "inner_size", [](App&, Window&, GtkWindow* g) {
    int width = 0, height = 0;
    gtk_window_get_size(g, &width, &height);
    return size(width, height, gtk_widget_get_scale_factor(GTK_WIDGET(g)));
  });
  add_query(app, "outer_size", [](App&, Window&, GtkWindow* g) {
    GdkRectangle frame{};
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(g)))
      gdk_window_get_frame_extents(gdk, &frame);
    return size(frame.width, frame.height, gtk_widget_get_scale_factor(GTK_WIDGET(g)));
  });
  add_query(app, "scale_factor", [](App&, Window&, GtkWindow* g) {
    return nlohmann::json(static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(g))));
  });
  add_query(app, "theme", [](App&, Window&, GtkWindow* g) { return nlohmann::json(theme_of(g)); });
  // Registered directly because it names no window and so has no label to look up.
  plugins.add("window", "get_all_windows", [&app](PluginCall&, const Reply& reply) {
    nlohmann::json labels = nlohmann::json::array();
    for (Window* window : app.windows()) labels.push_back(window->label());
    reply.send(Answer::success(labels));
  });
}

void connect_focus_events(App& app, Window& window) {
  if (window.gtk() == nullptr) return;
  // One handler serves both signals and tells them apart by event->in. Exceptions are stopped
  // inside it because they must not unwind through GTK's C code.
  auto on_change = [](GtkWidget*, GdkEventFocus* event, gpointer data) -> gboolean {
    try {
      static_cast<App*>(data)->emit(event->in ? kWindowFocusEvent : kWindowBlurEvent, nullptr);
    } catch (...) {
      // An event that cannot be sent is dropped.
    }
    // FALSE lets GTK go on with its own focus handling; TRUE would end the emission here.
    return FALSE;
  };
  // The unary plus turns the captureless lambda into a plain function pointer, which G_CALLBACK
  // can cast. The application travels as the signal's data pointer.
  g_signal_connect(window.gtk(), "focus-in-event", G_CALLBACK(+on_change), &app);
  g_signal_connect(window.gtk(), "focus-out-event", G_CALLBACK(+on_change), &app);
}

std::shared_ptr<ForegroundApp> make_foreground_app(App& app) {
  return std::make_shared<AppForeground>(app);
}

}  // namespace quoma::framework
