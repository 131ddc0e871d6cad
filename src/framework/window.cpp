#include "src/framework/window.hpp"

namespace quoma::framework {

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
}

Window::~Window() {
  if (window_ != nullptr) {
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

void Window::handle_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  self->window_ = nullptr;
  if (self->on_destroyed_) {
    auto callback = std::move(self->on_destroyed_);
    callback();
  }
}

}  // namespace quoma::framework
