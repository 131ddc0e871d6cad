/*
 * Runs WindowStateKeeper against real GTK windows on an X display and checks what it records,
 * saves and restores. Each test attaches a keeper before the window is shown, then turns the main
 * loop until the expected state appears, because X reports changes as events. Results are read
 * back from GTK, from the keeper and from the window's X property. The tests share no state file,
 * while the first one uses two keepers in turn on the same file to play two starts of the program.
 */
#include <gtest/gtest.h>

// After the test headers: Xlib defines macros (None, Bool) that clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "src/framework/plugins/window_state.hpp"
#include "src/platform/file_ops.hpp"
#include "tests/support/temporary_folder.hpp"

namespace quoma::framework {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the main loop until `done` holds or ten seconds have passed; answers whether it held.
template <class Condition>
bool pump_until(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The condition is tested before the deadline, so one that already holds returns true without
  // running the loop at all.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // FALSE keeps the iteration from blocking: pending events are drained, then the loop sleeps 10
    // ms. A blocking call could sit past the deadline when no event arrives.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10000);
  }
  return true;
}

std::pair<int, int> size_of(GtkWindow* window) {
  int w = 0, h = 0;
  gtk_window_get_size(window, &w, &h);
  return {w, h};
}

std::pair<int, int> position_of(GtkWindow* window) {
  int x = 0, y = 0;
  gtk_window_get_position(window, &x, &y);
  return {x, y};
}

// The keeper has seen window "main" configured on the screen: its placement has a position.
bool keeper_placed(const WindowStateKeeper& keeper) {
  const auto placements = keeper.placements();
  const auto main = placements.find("main");
  return main != placements.end() && main->second.x.has_value();
}

// Reads the property from the X server instead of GDK's own record of the state. The window must
// be realized, since it has no X id before that. When the property is absent, count stays 0 and
// the list is empty.
std::vector<std::string> net_wm_state(GtkWindow* window) {
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  XGetWindowProperty(x, GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window))),
                     XInternAtom(x, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format,
                     &count, &after, &data);
  for (unsigned long i = 0; i < count; ++i) {
    // Xlib returns 32-bit format items as an array of longs, which is the size of Atom, so the
    // cast steps through them correctly.
    char* name = XGetAtomName(x, reinterpret_cast<Atom*>(data)[i]);
    names.emplace_back(name);
    // The name belongs to Xlib's allocation; it is released only after emplace_back has copied it.
    XFree(name);
  }
  if (data) XFree(data);
  return names;
}

bool has_state(GtkWindow* window, const std::string& name) {
  const auto state = net_wm_state(window);
  return std::find(state.begin(), state.end(), name) != state.end();
}

class WindowStateOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // gtk_init_check reports a missing display through its result, where gtk_init would end the
    // whole process.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs an X display (Xvfb)";
  }
  void SetUp() override {
    dir_ = temporary_.path();
    file_ = window_state_file(dir_ / "config", "com.corvane.app");
  }

  // The size and centring here are the configured placement that a restored one must override. GTK
  // itself holds a toplevel window, so each test has to destroy the one it gets.
  static GtkWindow* new_window() {
    GtkWindow* w = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(w, 1180, 800);
    gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    return w;
  }

  quoma::testing::TemporaryFolder temporary_{"quoma-wsx"};
  fs::path dir_;
  fs::path file_;
};

TEST_F(WindowStateOnX11, SizeAndPositionComeBackOnTheNextStart) {
  {
    WindowStateKeeper keeper(file_);
    GtkWindow* window = new_window();
    keeper.attach(window, "main");
    gtk_widget_show_all(GTK_WIDGET(window));
    // Waiting for the first placement makes the resize and move below act on a window that is
    // already on the screen.
    ASSERT_TRUE(pump_until([&] { return keeper_placed(keeper); }));
    gtk_window_resize(window, 700, 500);
    gtk_window_move(window, 130, 90);
    // Waits on the keeper's record and not on the window, because that record is what save has to
    // write.
    ASSERT_TRUE(pump_until([&] {
      const auto placements = keeper.placements();
      return placements.count("main") == 1 &&
             placements.at("main") == WindowPlacement{700, 500, 130, 90, false};
    }));
    // The window is gone before save runs, so the placement must come from what the keeper
    // recorded earlier. An empty result from save means success.
    gtk_widget_destroy(GTK_WIDGET(window));
    ASSERT_FALSE(keeper.save().has_value());
  }
  ASSERT_TRUE(fs::exists(file_));
  const auto saved = parse_window_placements([&] {
    std::ifstream in(file_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  ASSERT_EQ(saved.count("main"), 1u);
  EXPECT_EQ(saved.at("main"), (WindowPlacement{700, 500, 130, 90, false}));

  WindowStateKeeper next(file_);
  GtkWindow* window = new_window();
  next.attach(window, "main");
  gtk_widget_show_all(GTK_WIDGET(window));
  // The result of the wait is ignored on purpose of reporting: after a timeout, the expectations
  // below print the actual size and position.
  pump_until([&] {
    return size_of(window) == std::make_pair(700, 500) &&
           position_of(window) == std::make_pair(130, 90);
  });
  EXPECT_EQ(size_of(window), std::make_pair(700, 500));
  EXPECT_EQ(position_of(window), std::make_pair(130, 90));
  EXPECT_TRUE(net_wm_state(window).empty());
  gtk_widget_destroy(GTK_WIDGET(window));
}

// The stored x of -9000 is expected to become 0 and the y of 7000 to become 1080 - 480 = 600. The
// corner and both maximized atoms are expected together, so the test relies on nothing moving the
// window when it is maximized.
TEST_F(WindowStateOnX11, MaximizedIsRequestedAndLostPositionsAreClamped) {
  ASSERT_FALSE(platform::write_file_atomically(
      file_, R"({"main":{"width":640,"height":480,"x":-9000,"y":7000,"maximized":true}})"));
  WindowStateKeeper keeper(file_);
  GtkWindow* window = new_window();
  keeper.attach(window, "main");
  gtk_widget_show_all(GTK_WIDGET(window));
  // The Xvfb screen is 1920×1080 at the origin: the bottom-left corner that fits 640×480.
  const auto corner = std::make_pair(0, 1080 - 480);
  pump_until([&] {
    return position_of(window) == corner && has_state(window, "_NET_WM_STATE_MAXIMIZED_HORZ") &&
           has_state(window, "_NET_WM_STATE_MAXIMIZED_VERT");
  });
  EXPECT_EQ(position_of(window), corner);
  EXPECT_TRUE(has_state(window, "_NET_WM_STATE_MAXIMIZED_HORZ"));
  EXPECT_TRUE(has_state(window, "_NET_WM_STATE_MAXIMIZED_VERT"));
  gtk_widget_destroy(GTK_WIDGET(window));
}

TEST_F(WindowStateOnX11, CorruptFileLeavesTheConfiguredPlacement) {
  // The JSON breaks off inside the width, so 64 must not turn up as a size.
  ASSERT_FALSE(platform::write_file_atomically(file_, "{\"main\": {\"width\": 64"));
  WindowStateKeeper keeper(file_);
  GtkWindow* window = new_window();
  keeper.attach(window, "main");
  gtk_widget_show_all(GTK_WIDGET(window));
  // The first configuration the window gets is its whole placement: nothing of the file comes
  // later.
  ASSERT_TRUE(pump_until([&] { return keeper_placed(keeper); }));
  EXPECT_EQ(size_of(window), std::make_pair(1180, 800));
  gtk_widget_destroy(GTK_WIDGET(window));
  ASSERT_FALSE(keeper.save().has_value());
  // The keeper has recorded the real window, 1180 wide, and the unreadable file did not keep save
  // from succeeding.
  EXPECT_EQ(keeper.placements().at("main").width, 1180);
}

}  // namespace
}  // namespace quoma::framework
