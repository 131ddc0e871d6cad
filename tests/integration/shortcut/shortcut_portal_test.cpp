// The capture shortcut through the desktop portal's GlobalShortcuts interface, against a fake
// portal on the test's session bus (run under dbus-run-session): the conversation the portal
// expects, and its signals as one press and one release.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "src/framework/plugins/global_shortcut_portal.hpp"
#include "tests/integration/shortcut/fake_shortcut_portal.hpp"

namespace quoma::framework {
namespace {

using ::testing::ElementsAre;

// Turns the default main context without blocking until `done` holds or time runs out. The clock
// counts microseconds, so 5000 ms becomes 5000000. `done` is evaluated repeatedly, and once more
// at the end so that a change made by the last iteration counts; it must have no side effects.
template <class Predicate>
bool pump_until(Predicate done, int timeout_ms = 5000) {
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
  while (!done() && g_get_monotonic_time() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return done();
}

// Gathers what the binding reports in `states` and `outcome`. Both callbacks capture the fixture,
// so the object from bind() must not outlive it; the tests hold it in a local, destroyed before
// TearDown releases `bus`.
class ShortcutPortal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
  }
  void TearDown() override {
    if (bus != nullptr) g_object_unref(bus);
  }

  // value() throws if the accelerator cannot be translated; this one gives "CTRL+SHIFT+space".
  std::unique_ptr<GlobalShortcutPortal> bind() {
    return std::make_unique<GlobalShortcutPortal>(
        bus, "shortcut-1", "Corvane Quoma", portal_trigger("CmdOrCtrl+Shift+Space").value(),
        [this](ShortcutState state) { states.push_back(state); },
        [this](std::optional<std::string> failure) {
          // A missing failure means success. Storing "bound" keeps that apart from an `outcome`
          // still empty because no answer has come.
          outcome = failure ? *failure : std::string("bound");
        });
  }

  GDBusConnection* bus = nullptr;
  std::vector<ShortcutState> states;
  std::optional<std::string> outcome;
};

// Covers renamed keys (Enter to Return, Super to LOGO) and rejection of an unknown modifier, a
// missing key and a trailing '+'.
TEST(PortalTrigger, WritesTheAcceleratorAsTheShortcutsSpecNamesKeys) {
  EXPECT_EQ(portal_trigger("CmdOrCtrl+Shift+Space"), "CTRL+SHIFT+space");
  EXPECT_EQ(portal_trigger("Alt+Super+k"), "ALT+LOGO+k");
  EXPECT_EQ(portal_trigger("Ctrl+F5"), "CTRL+F5");
  EXPECT_EQ(portal_trigger("Shift+Enter"), "SHIFT+Return");
  EXPECT_FALSE(portal_trigger("Hyper+Space").has_value());
  EXPECT_FALSE(portal_trigger("Ctrl+").has_value());
  EXPECT_FALSE(portal_trigger("Ctrl+Space+").has_value());
}

// Asks the same connection before and after the fake portal starts, so the portal's presence is
// the one difference.
TEST_F(ShortcutPortal, IsFoundOnlyWhereThePortalOffersIt) {
  EXPECT_FALSE(GlobalShortcutPortal::available(bus));
  testing::FakeShortcutPortal portal;
  EXPECT_TRUE(GlobalShortcutPortal::available(bus));
}

TEST_F(ShortcutPortal, BindsTheShortcutAndItsSignalsArriveAsOnePressAndOneRelease) {
  testing::FakeShortcutPortal portal;
  auto shortcut = bind();
  ASSERT_TRUE(pump_until([&] { return outcome.has_value(); }));
  EXPECT_EQ(outcome, "bound");
  const auto bound = portal.bound();
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].id, "shortcut-1");
  EXPECT_EQ(bound[0].description, "Corvane Quoma");
  EXPECT_EQ(bound[0].preferred_trigger, "CTRL+SHIFT+space");
  ASSERT_EQ(portal.sessions().size(), 1u);
  EXPECT_EQ(bound[0].session, portal.sessions()[0]);

  // Five signals go out, and two states are expected: a repeated press, another id and a foreign
  // session must add nothing.
  portal.signal(bound[0].session, "shortcut-1", true);
  portal.signal(bound[0].session, "shortcut-1", true);  // still held
  portal.signal(bound[0].session, "other", false);      // another shortcut of the session
  portal.signal("/org/freedesktop/portal/desktop/session/x/y", "shortcut-1", false);
  portal.signal(bound[0].session, "shortcut-1", false);
  ASSERT_TRUE(pump_until([&] { return states.size() >= 2; }));
  // A wait meant to fail: it gives a surplus third event 200 ms to show up before the list is
  // compared.
  EXPECT_FALSE(pump_until([&] { return states.size() > 2; }, 200));
  EXPECT_THAT(states, ElementsAre(ShortcutState::pressed, ShortcutState::released));
}

// Response code 1 must reach the failure callback as this exact text, although the portal still
// echoes the shortcut.
TEST_F(ShortcutPortal, AShortcutTheUserDeclinedIsAFailure) {
  testing::FakeShortcutPortal portal(1);
  auto shortcut = bind();
  ASSERT_TRUE(pump_until([&] { return outcome.has_value(); }));
  EXPECT_EQ(outcome, "the user declined the shortcut");
}

// No fake portal is created here. The wording of the failure is left open; it just must not be
// success.
TEST_F(ShortcutPortal, WithoutAPortalTheBindingFails) {
  auto shortcut = bind();
  ASSERT_TRUE(pump_until([&] { return outcome.has_value(); }));
  EXPECT_NE(outcome, "bound");
}

}  // namespace
}  // namespace quoma::framework
