/*
 * Puts one web view in a GTK top-level window and keeps both painted in a single background
 * colour. The constructor applies the spec, adds the view's widget and connects the destroy
 * handler. From then on window_ tells whether the GTK window still exists: the handler sets it to
 * null, and the other methods test it before they touch that window. A colour passes the same form
 * check whether it comes from the spec, the page or the data folder.
 */
#include "src/framework/window.hpp"

#include <fstream>
#include <iostream>

#include "src/platform/file_ops.hpp"

namespace quoma::framework {

bool is_background_colour(std::string_view colour) {
  // The length is tested first, so colour[0] exists even for empty input; "#1e1e2e" passes, while
  // "#fff" fails with 4 characters.
  if (colour.size() != 7 || colour[0] != '#') return false;
  for (char c : colour.substr(1)) {
    if (!g_ascii_isxdigit(c)) return false;
  }
  return true;
}

bool prefers_dark(GtkSettings* settings) {
  if (settings == nullptr) return false;
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  // g_object_get returns its own copy of the theme name, hence the g_free; "Adwaita-dark" counts
  // as dark even with the preference off.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme, nullptr);
  const bool dark = prefer_dark || (theme != nullptr && g_str_has_suffix(theme, "-dark"));
  g_free(theme);
  return dark;
}

std::filesystem::path background_file(const std::filesystem::path& data_dir) {
  return data_dir / "window-background";
}

std::optional<std::string> remembered_background(const std::filesystem::path& data_dir) {
  std::ifstream file(background_file(data_dir));
  std::string colour;
  if (!file || !std::getline(file, colour) || !is_background_colour(colour)) return std::nullopt;
  return colour;
}

Window::Window(const WindowSpec& spec, std::unique_ptr<WebView> view)
    : label_(spec.label), view_(std::move(view)) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, spec.title.c_str());
  gtk_window_set_default_size(window_, spec.width, spec.height);
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = spec.min_width;
    geometry.min_height = spec.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (spec.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window_, spec.resizable);
  gtk_window_set_deletable(window_, spec.closable);
  gtk_window_set_skip_taskbar_hint(window_, spec.skip_taskbar);
  if (!spec.minimizable || !spec.maximizable) {
    gtk_window_set_type_hint(
        window_, spec.maximizable ? GDK_WINDOW_TYPE_HINT_NORMAL : GDK_WINDOW_TYPE_HINT_DIALOG);
  }
  gtk_widget_set_name(GTK_WIDGET(window_), label_.c_str());
  gtk_window_set_role(window_, label_.c_str());
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_->widget()));
  g_signal_connect(window_, "destroy", G_CALLBACK(handle_destroy), this);
  if (!spec.background.empty()) set_background(spec.background);
}

Window::~Window() {
  if (background_style_ != nullptr) g_object_unref(background_style_);
  if (window_ != nullptr) {
    // Disconnecting first keeps handle_destroy from running during destruction, so on_destroyed_
    // is not called when the Window object itself goes away.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void Window::show() {
  if (window_ != nullptr) gtk_widget_show_all(GTK_WIDGET(window_));
}

void Window::set_title(const std::string& title) {
  if (window_ != nullptr) gtk_window_set_title(window_, title.c_str());
}

std::string Window::title() const {
  const char* title = window_ ? gtk_window_get_title(window_) : nullptr;
  return title ? title : "";
}

bool Window::set_background(const std::string& colour) {
  GdkRGBA rgba{};
  if (!is_background_colour(colour) || !gdk_rgba_parse(&rgba, colour.c_str())) return false;
  background_ = colour;
  webkit_web_view_set_background_color(view_->widget(), &rgba);
  if (window_ == nullptr) return true;
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window_));
  // The provider is added once and reloaded on later calls, so a new colour replaces the old rule
  // instead of adding another.
  if (background_style_ == nullptr) {
    background_style_ = gtk_css_provider_new();
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(background_style_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  const std::string css = "window { background-color: " + colour + "; }";
  gtk_css_provider_load_from_data(background_style_, css.c_str(), -1, nullptr);
  return true;
}

bool Window::set_remembered_background(const std::string& colour) {
  if (!set_background(colour)) return false;
  // The new colour already shows, so a failed write is only logged and the answer stays true.
  if (!data_dir_.empty() && platform::write_file_atomically(background_file(data_dir_), colour))
    std::cerr << "[window] the background could not be kept for the next start\n";
  return true;
}

void Window::handle_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  self->window_ = nullptr;
  if (self->on_destroyed_) {
    // Moved to a local first: the callback runs at most once and outlives this Window should it
    // delete it, since self is not read afterwards.
    auto callback = std::move(self->on_destroyed_);
    callback();
  }
}

}  // namespace quoma::framework
