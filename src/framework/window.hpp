#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/framework/webview.hpp"
#include "src/framework/window_spec.hpp"

namespace quoma::framework {

// Whether `colour` is "#" and six hexadecimal digits, the one form a window background takes.
bool is_background_colour(std::string_view colour);

// The file in a window's data folder that keeps the last background its page asked for.
std::filesystem::path background_file(const std::filesystem::path& data_dir);
// The remembered background of `data_dir`, or nullopt when none is kept or it is malformed.
std::optional<std::string> remembered_background(const std::filesystem::path& data_dir);

// Whether GTK's settings ask for a dark theme: the application's preference or a "-dark" theme.
bool prefers_dark(GtkSettings* settings);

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

  // Paints the window and its web view with `colour` ("#rrggbb") wherever the page does not;
  // false (and nothing changes) for another form.
  bool set_background(const std::string& colour);
  // The colour last set, empty for the toolkit's.
  const std::string& background() const { return background_; }
  // Sets the background as the page asks and keeps it in the window's data folder for the next
  // start, so that the window opens in the page's colour.
  bool set_remembered_background(const std::string& colour);
  void set_data_dir(std::filesystem::path data_dir) { data_dir_ = std::move(data_dir); }

  void on_destroyed(std::function<void()> callback) { on_destroyed_ = std::move(callback); }

 private:
  static void handle_destroy(GtkWidget*, gpointer);

  std::string label_;
  GtkWindow* window_;
  std::unique_ptr<WebView> view_;
  std::function<void()> on_destroyed_;
  std::string background_;
  std::filesystem::path data_dir_;
  GtkCssProvider* background_style_ = nullptr;
};

}  // namespace quoma::framework
