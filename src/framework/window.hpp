#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "src/framework/webview.hpp"
#include "src/framework/window_spec.hpp"

namespace quoma::framework {

// One top-level GTK window holding one web view. The GTK window lives until it is closed (or this
// object goes away); `on_destroyed` runs once when it is gone.
class Window {
 public:
  Window(const WindowSpec& spec, std::unique_ptr<WebView> view);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return label_; }
  // Null once the window was destroyed.
  GtkWindow* gtk() const { return window_; }
  WebView& webview() { return *view_; }

  void show();
  void set_title(const std::string& title);
  std::string title() const;

  void on_destroyed(std::function<void()> callback) { on_destroyed_ = std::move(callback); }

 private:
  static void handle_destroy(GtkWidget*, gpointer);

  std::string label_;
  GtkWindow* window_;
  std::unique_ptr<WebView> view_;
  std::function<void()> on_destroyed_;
};

}  // namespace quoma::framework
