#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoma::framework {

// The remembered placement of one window: its unmaximised size and position (logical pixels) and
// whether it was maximized. Full screen, visibility and decorations are not remembered.
struct WindowPlacement {
  int width = 0;
  int height = 0;
  std::optional<int> x;
  std::optional<int> y;
  bool maximized = false;

  bool operator==(const WindowPlacement&) const = default;
};

using WindowPlacements = std::map<std::string, WindowPlacement, std::less<>>;

// The file's content: {"main":{"width":…,"height":…,"x":…,"y":…,"maximized":…}}. Reading ignores
// a file that is not such an object, and every entry whose size is not positive.
WindowPlacements parse_window_placements(std::string_view text);
std::string serialize_window_placements(const WindowPlacements& placements);

// "<config dir>/<identifier>/.window-state.json".
std::filesystem::path window_state_file(const std::filesystem::path& config_dir,
                                        std::string_view identifier);

struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A position that keeps a window of `width` × `height` visible: unchanged when the window overlaps
// one of `areas`; otherwise moved onto the nearest area, as far inside it as the size allows.
std::pair<int, int> clamp_onto_screens(int x, int y, int width, int height,
                                       const std::vector<ScreenArea>& areas);

// Follows one window's changes into its placement: size and position while it is neither
// maximized nor full screen, the maximized flag while it is not full screen.
class PlacementTracker {
 public:
  explicit PlacementTracker(WindowPlacement start)
      : placement_(start), maximized_(start.maximized) {}
  void moved_or_resized(int x, int y, int width, int height);
  void state_changed(bool maximized, bool fullscreen);
  const WindowPlacement& placement() const { return placement_; }

 private:
  WindowPlacement placement_;
  bool maximized_;
  bool fullscreen_ = false;
};

// Restores and records the placement of GTK windows, by label, in one file.
//
//   WindowStateKeeper keeper(path);             // reads the file (a broken one counts as empty)
//   keeper.attach(window, "main");              // before the window is shown
//   ...
//   keeper.save();                              // at exit
class WindowStateKeeper {
 public:
  explicit WindowStateKeeper(std::filesystem::path file);
  ~WindowStateKeeper();
  WindowStateKeeper(const WindowStateKeeper&) = delete;
  WindowStateKeeper& operator=(const WindowStateKeeper&) = delete;

  // Applies the remembered placement of `label` to `window` (not yet shown), clamped onto the
  // current monitors, and follows the window's changes from now on.
  void attach(GtkWindow* window, const std::string& label);

  // The placements as they are now, including windows already closed.
  WindowPlacements placements() const;
  // Writes placements() to the file. Answers the failure's text.
  std::optional<std::string> save() const;

 private:
  struct Watched;
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer);
  static void on_destroy(GtkWidget*, gpointer);

  std::filesystem::path file_;
  WindowPlacements stored_;
  std::map<std::string, std::unique_ptr<Watched>, std::less<>> watched_;
};

}  // namespace quoma::framework
