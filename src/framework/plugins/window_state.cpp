/*
 * Remembers where each labelled window was and puts it back there the next time it opens. The file
 * is read once on construction; attach applies a stored placement to a window and then follows it
 * through GTK signals, which feed a tracker per window. Saving merges the stored placements with
 * the tracked ones, so labels not opened in this run keep their entry. Signal handlers hold raw
 * pointers to the tracked records, so they must be disconnected before a record is freed while its
 * window still exists.
 */
#include "src/framework/plugins/window_state.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <nlohmann/json.hpp>

#include "src/platform/file_ops.hpp"

namespace quoma::framework {
namespace {

std::optional<int> int_field(const nlohmann::json& entry, const char* key) {
  auto found = entry.find(key);
  if (found == entry.end() || !found->is_number_integer()) return std::nullopt;
  const auto value = found->get<std::int64_t>();
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// Zero along an axis where the point lies within the area. For an area at 0,0 of 1920x1080, the
// point 2000,100 gives dx = 80 and dy = 0, so 6400. Comparing squares gives the same order as
// comparing distances, without a root.
long long squared_distance_to(const ScreenArea& a, int x, int y) {
  const long long dx = x < a.x ? a.x - x : (x > a.x + a.width ? x - (a.x + a.width) : 0);
  const long long dy = y < a.y ? a.y - y : (y > a.y + a.height ? y - (a.y + a.height) : 0);
  return dx * dx + dy * dy;
}

// Work areas leave out panels and docks. Without a display the list is empty, and
// clamp_onto_screens then returns the position unchanged.
std::vector<ScreenArea> monitor_work_areas() {
  std::vector<ScreenArea> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return areas;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle r{};
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &r);
    areas.push_back({r.x, r.y, r.width, r.height});
  }
  return areas;
}

}  // namespace

// Tolerates a damaged file: text that is not a JSON object gives no placements, and an entry
// without a positive width and height is skipped while the others are still read.
WindowPlacements parse_window_placements(std::string_view text) {
  WindowPlacements placements;
  nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (!root.is_object()) return placements;
  for (const auto& [label, entry] : root.items()) {
    if (!entry.is_object()) continue;
    const auto width = int_field(entry, "width");
    const auto height = int_field(entry, "height");
    if (!width || !height || *width <= 0 || *height <= 0) continue;
    WindowPlacement placement;
    placement.width = *width;
    placement.height = *height;
    placement.x = int_field(entry, "x");
    placement.y = int_field(entry, "y");
    // A position counts only as a pair; if one coordinate is missing or invalid, both are dropped
    // and just the size is restored.
    if (!placement.x || !placement.y) placement.x = placement.y = std::nullopt;
    auto maximized = entry.find("maximized");
    placement.maximized =
        maximized != entry.end() && maximized->is_boolean() && maximized->get<bool>();
    placements.emplace(label, placement);
  }
  return placements;
}

std::string serialize_window_placements(const WindowPlacements& placements) {
  nlohmann::json root = nlohmann::json::object();
  for (const auto& [label, p] : placements) {
    nlohmann::json entry = {{"width", p.width}, {"height", p.height}, {"maximized", p.maximized}};
    if (p.x && p.y) {
      entry["x"] = *p.x;
      entry["y"] = *p.y;
    }
    root[label] = entry;
  }
  return root.dump();
}

std::filesystem::path window_state_file(const std::filesystem::path& config_dir,
                                        std::string_view identifier) {
  return config_dir / std::string(identifier) / ".window-state.json";
}

// A window that overlaps some area, even by one pixel, stays where it is; one that only touches an
// edge does not count as overlapping. Otherwise it is moved fully into the area nearest to its
// top-left corner, as far as its size allows.
std::pair<int, int> clamp_onto_screens(int x, int y, int width, int height,
                                       const std::vector<ScreenArea>& areas) {
  if (areas.empty()) return {x, y};
  for (const auto& a : areas) {
    const bool overlaps =
        x < a.x + a.width && x + width > a.x && y < a.y + a.height && y + height > a.y;
    if (overlaps) return {x, y};
  }
  const ScreenArea& nearest =
      *std::min_element(areas.begin(), areas.end(), [&](const auto& l, const auto& r) {
        return squared_distance_to(l, x, y) < squared_distance_to(r, x, y);
      });
  // An 800 wide window at x = 3000 beside an area at 0 of width 1920 gets max_x = 1120 and moves
  // there. For a window wider than the area, the `max` with 0 keeps the upper bound from falling
  // below the lower one, which std::clamp does not permit, and the window starts at the area's
  // left edge.
  const int max_x = nearest.x + std::max(0, nearest.width - width);
  const int max_y = nearest.y + std::max(0, nearest.height - height);
  return {std::clamp(x, nearest.x, max_x), std::clamp(y, nearest.y, max_y)};
}

// Geometry reported while maximized or fullscreen is ignored, so the placement keeps the normal
// size and position to return to.
void PlacementTracker::moved_or_resized(int x, int y, int width, int height) {
  if (maximized_ || fullscreen_ || width <= 0 || height <= 0) return;
  placement_.x = x;
  placement_.y = y;
  placement_.width = width;
  placement_.height = height;
}

void PlacementTracker::state_changed(bool maximized, bool fullscreen) {
  maximized_ = maximized;
  fullscreen_ = fullscreen;
  // Entering fullscreen leaves the saved maximized flag alone, so a window that was maximized
  // before is still saved as maximized.
  if (!fullscreen) placement_.maximized = maximized;
}

// The signal handlers' user data. It is held through a unique_ptr, so its address stays the same
// when the map changes. `window` turns null once the window is destroyed, while the tracker stays
// for saving.
struct WindowStateKeeper::Watched {
  GtkWindow* window = nullptr;
  PlacementTracker tracker;
};

WindowStateKeeper::WindowStateKeeper(std::filesystem::path file) : file_(std::move(file)) {
  gchar* text = nullptr;
  gsize size = 0;
  // A file that cannot be read, as on a first run, leaves `stored_` empty. The buffer belongs to
  // GLib and is freed after parsing.
  if (g_file_get_contents(file_.c_str(), &text, &size, nullptr)) {
    stored_ = parse_window_placements(std::string_view(text, size));
    g_free(text);
  }
}

// Windows may outlive the keeper, so their handlers are removed before the records they point to
// are freed. Destroyed windows have a null pointer and are skipped.
WindowStateKeeper::~WindowStateKeeper() {
  for (auto& [label, watched] : watched_) {
    if (watched->window != nullptr)
      g_signal_handlers_disconnect_by_data(watched->window, watched.get());
  }
}

void WindowStateKeeper::attach(GtkWindow* window, const std::string& label) {
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(window, &width, &height);
  WindowPlacement start{width, height, std::nullopt, std::nullopt, false};
  if (auto found = stored_.find(label); found != stored_.end()) {
    start = found->second;
    gtk_window_set_default_size(window, start.width, start.height);
    if (start.x && start.y) {
      const auto [x, y] =
          clamp_onto_screens(*start.x, *start.y, start.width, start.height, monitor_work_areas());
      start.x = x;
      start.y = y;
      // Clears any placement policy such as centring, which could otherwise override the move.
      gtk_window_set_position(window, GTK_WIN_POS_NONE);
      gtk_window_move(window, x, y);
    }
    // The normal size and position are set first, so the window has them to return to when it is
    // unmaximized.
    if (start.maximized) gtk_window_maximize(window);
  }
  auto watched = std::make_unique<Watched>(Watched{window, PlacementTracker(start)});
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), watched.get());
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), watched.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), watched.get());
  // When a label is used again, the old window's handlers must go first: the assignment below
  // frees the record they point to.
  if (auto old = watched_.find(label); old != watched_.end() && old->second->window != nullptr) {
    g_signal_handlers_disconnect_by_data(old->second->window, old->second.get());
  }
  watched_[label] = std::move(watched);
}

gboolean WindowStateKeeper::on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* watched = static_cast<Watched*>(data);
  int x = 0, y = 0, width = 0, height = 0;
  // These calls report the values that gtk_window_move and the default size work with, so a saved
  // placement can be applied as it is. Returning FALSE lets the event reach other handlers.
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  watched->tracker.moved_or_resized(x, y, width, height);
  return FALSE;
}

gboolean WindowStateKeeper::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* watched = static_cast<Watched*>(data);
  watched->tracker.state_changed((event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0,
                                 (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  return FALSE;
}

void WindowStateKeeper::on_destroy(GtkWidget*, gpointer data) {
  // Only the pointer is cleared; the last placement stays in the tracker, so a window closed
  // before the save is still written.
  static_cast<Watched*>(data)->window = nullptr;
}

WindowPlacements WindowStateKeeper::placements() const {
  WindowPlacements all = stored_;
  // Tracked placements replace the ones read from the file under the same label.
  for (const auto& [label, watched] : watched_)
    all.insert_or_assign(label, watched->tracker.placement());
  return all;
}

std::optional<std::string> WindowStateKeeper::save() const {
  return platform::write_file_atomically(file_, serialize_window_placements(placements()));
}

}  // namespace quoma::framework
