/*
 * Checks the X11 global shortcut against a real X server, with xdotool typing the keys. Each
 * fixture test registers a combination with record() as its handler, and run_until_events turns
 * the default main loop while the shell command runs, so the events land in events_. The tests
 * cover auto-repeat, neighbouring combinations, registering again after release, and a combination
 * another client holds. The accelerator parser is tested separately, without the fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// After the test headers: Xlib defines macros (None, Bool) that clash with them.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <vector>

#include "src/framework/plugins/global_shortcut_x11.hpp"

namespace quoma::framework {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ShortcutX11 : public ::testing::Test {
 protected:
  // Runs once before the suite's first test.
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs an X display (Xvfb)";
  }

  // Runs `command` while the main loop turns, and keeps turning it until `count` events have come.
  void run_until_events(const std::string& command, std::size_t count) {
    GPid pid = 0;
    gchar* argv[] = {const_cast<gchar*>("/bin/sh"), const_cast<gchar*>("-c"),
                     const_cast<gchar*>(command.c_str()), nullptr};
    bool done = false;
    // The child must stay unreaped, or the watch below could not collect its exit.
    ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                              &pid, nullptr));
    // The lambda captures nothing so that it converts to a C callback; `done` reaches it through
    // the user data pointer.
    g_child_watch_add(
        pid,
        [](GPid p, gint, gpointer d) {
          *static_cast<bool*>(d) = true;
          g_spawn_close_pid(p);
        },
        &done);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Both conditions are needed: the command may end before its last events are delivered, and
    // the events may come before the command ends. After 10 s the loop gives up.
    while ((!done || events_.size() < count) && std::chrono::steady_clock::now() < deadline) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    // Checks just the command's end. Too few events show up in the caller's comparison of events_.
    ASSERT_TRUE(done);
  }

  std::vector<ShortcutState> events_;
  // The handler writes to this fixture, so a registration must end before the fixture does.
  GlobalShortcutX11::Handler record() {
    return [this](ShortcutState s) { events_.push_back(s); };
  }
};

TEST_F(ShortcutX11, HoldingTheKeysGivesOnePressAndOneRelease) {
  auto registration = GlobalShortcutX11::register_shortcut("CmdOrCtrl+Shift+Space", record());
  // The variant holds either the registration or a reason. The message is evaluated on failure
  // alone, when the string is the alternative held.
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<GlobalShortcutX11>>(registration))
      << std::get<std::string>(registration);
  // Held longer than the server's auto-repeat delay, so repeated presses arrive.
  run_until_events("xdotool keydown ctrl+shift+space; sleep 1.2; xdotool keyup ctrl+shift+space",
                   2);
  EXPECT_THAT(events_, ElementsAre(ShortcutState::pressed, ShortcutState::released));

  // Other combinations give nothing: the display delivers in order, so once the closing press of
  // the registered one has come, any event of theirs would have come before it.
  events_.clear();
  // Ctrl+Space and Shift+Space each lack one modifier of the registered combination. The two
  // events awaited are the press and release of the final key stroke.
  run_until_events(
      "xdotool keydown ctrl+space; xdotool keyup ctrl+space; xdotool key shift+space; "
      "xdotool key ctrl+shift+space",
      2);
  EXPECT_THAT(events_, ElementsAre(ShortcutState::pressed, ShortcutState::released));
}

TEST_F(ShortcutX11, ReleasingTheGrabLetsTheCombinationBeRegisteredAgain) {
  {
    // `first` is destroyed at the end of this block, which must free the combination for the
    // second registration.
    auto first = GlobalShortcutX11::register_shortcut("CmdOrCtrl+Shift+Space", record());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<GlobalShortcutX11>>(first));
  }
  auto again = GlobalShortcutX11::register_shortcut("CmdOrCtrl+Shift+Space", record());
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<GlobalShortcutX11>>(again));
  run_until_events("xdotool key ctrl+shift+space", 2);
  EXPECT_THAT(events_, ElementsAre(ShortcutState::pressed, ShortcutState::released));
}

TEST_F(ShortcutX11, CombinationHeldByAnotherClientFailsWithTheReason) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  // Grabs the same key, modifiers and root window over a second connection, so the server refuses
  // the registration below.
  XGrabKey(other, XKeysymToKeycode(other, XK_space), ControlMask | ShiftMask,
           DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  // Xlib buffers requests. The round trip makes sure the server has handled this grab before the
  // other connection asks for its own.
  XSync(other, False);

  auto registration = GlobalShortcutX11::register_shortcut("CmdOrCtrl+Shift+Space", record());
  ASSERT_TRUE(std::holds_alternative<std::string>(registration));
  EXPECT_THAT(std::get<std::string>(registration), HasSubstr("taken by another program"));
  EXPECT_THAT(std::get<std::string>(registration), HasSubstr("BadAccess"));
  // Closing the connection makes the server drop its grab, leaving the combination free again.
  XCloseDisplay(other);
}

// Modifier names are accepted in lower case, and "K" yields the lower-case keysym XK_k, with Shift
// absent from the mask. Alt maps to Mod1Mask and Super to Mod4Mask.
TEST(X11Accelerator, ParsesModifiersAndKeys) {
  auto capture = parse_x11_accelerator("CmdOrCtrl+Shift+Space");
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->modifiers, static_cast<unsigned>(ControlMask | ShiftMask));
  EXPECT_EQ(capture->keysym, static_cast<unsigned long>(XK_space));
  auto letter = parse_x11_accelerator("alt+super+K");
  ASSERT_TRUE(letter);
  EXPECT_EQ(letter->modifiers, static_cast<unsigned>(Mod1Mask | Mod4Mask));
  EXPECT_EQ(letter->keysym, static_cast<unsigned long>(XK_k));
  // In turn: empty input, no key after the '+', an unknown modifier, an unknown key, and a doubled
  // '+'.
  for (const char* bad : {"", "Ctrl+", "Hyper+Space", "Ctrl+NoSuchKey", "Shift++"}) {
    EXPECT_FALSE(parse_x11_accelerator(bad)) << bad;
  }
}

}  // namespace
}  // namespace quoma::framework
