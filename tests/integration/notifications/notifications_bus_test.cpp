/*
 * Runs the notifier, the reminder service and the toast scheduler together against a fake server
 * on a real session bus. The fixture wires them to one store and an adjustable clock: the service
 * schedules reminders, the scheduler shows them through the notifier, and the tests read what the
 * server received. Bus signals reach the code under test through the main context, so tests that
 * wait for one must pump it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "quoma/build_settings.hpp"
#include "src/framework/plugins/notification.hpp"
#include "src/platform/desktop_notifier.hpp"
#include "src/reminders/reminder_service.hpp"
#include "src/reminders/toast_scheduler.hpp"
#include "src/reminders/toast_store.hpp"
#include "support/test_main_queue.hpp"
#include "tests/integration/notifications/fake_notification_server.hpp"
#include "tests/support/temporary_folder.hpp"

namespace quoma {
namespace {

namespace fs = std::filesystem;
using testing::FakeNotificationServer;
using testing::pump_until;

// Needs a session bus on which nobody else owns the notification name, since each test creates its
// own server or relies on there being none.
class NotificationsOnTheBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    ASSERT_FALSE(folder_.path().empty());
    root = folder_.path();
    // Home and state folders move into the temporary folder before the objects are built, which
    // keeps the user's own files out of the test.
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    notifier = std::make_unique<platform::DesktopNotifier>("Corvane Quoma",
                                                           std::string(build::kIdentifier));
    store = std::make_unique<reminders::FileToastStore>(
        [this] { return std::optional<fs::path>(root / "state" / "com.corvane.app"); },
        [] { return 1; });
    scheduler =
        std::make_unique<reminders::ToastScheduler>(*store, *notifier, [this] { return now(); });
    // The last callback tells the scheduler about changes made through the service, so it uses
    // `scheduler` for as long as the service lives.
    service = std::make_unique<reminders::ToastReminderService>(
        *store, *notifier, [this] { return now(); }, [this] { scheduler->schedule_changed(); });
  }
  void TearDown() override {
    // Reverse order of construction: the service calls the scheduler, and both were given the
    // notifier.
    service.reset();
    scheduler.reset();
    notifier.reset();
  }

  std::optional<std::int64_t> now() const {
    // Raising `skew` moves the service and the scheduler forward in time together, without
    // waiting.
    return reminders::system_wall_clock_ms().value() + skew;
  }

  ReminderRequest request(std::string id, std::string title, std::int64_t in_ms,
                          std::optional<std::string> target = std::nullopt) const {
    // The due time counts from the adjusted clock, so `in_ms` is relative to any skew already set.
    return {std::move(id), std::move(title), *now() + in_ms, std::move(target)};
  }

  // Declared before the store, so the folder is destroyed after it.
  quoma::testing::TemporaryFolder folder_{"quoma-notify"};
  fs::path root;
  std::int64_t skew = 0;
  std::unique_ptr<platform::DesktopNotifier> notifier;
  std::unique_ptr<reminders::FileToastStore> store;
  std::unique_ptr<reminders::ToastScheduler> scheduler;
  std::unique_ptr<reminders::ToastReminderService> service;
};

// Runs one notification facility operation and answers "ok <json>" or "err <text>".
std::string run_operation(framework::PluginRegistry& plugins, const std::string& command,
                          std::string args) {
  auto queue = std::make_shared<testing::TestMainQueue>();
  // Remains the result if the reply callback has not run by the time the handler returns.
  std::string outcome = "unanswered";
  framework::Reply reply(
      [&outcome](framework::Answer answer) {
        const nlohmann::json value = answer.as_json();
        // An error answer must carry a JSON string; get throws for another type.
        outcome = answer.ok ? "ok " + value.dump() : "err " + value.get<std::string>();
      },
      queue);
  framework::PluginCall call;
  call.key = "plugin:notification|" + command;
  call.facility = "notification";
  call.command = command;
  call.payload = framework::JsonText{std::move(args)};
  const framework::PluginHandler* handler = plugins.find("notification", command);
  if (handler == nullptr) return "missing";
  (*handler)(call, reply);
  return outcome;
}

TEST_F(NotificationsOnTheBus, PermissionMeansAServerIsThere) {
  framework::PluginRegistry plugins;
  framework::register_notification_commands(plugins, *notifier, *scheduler);
  // With a bus but no server the permission is a plain false and not an error.
  EXPECT_EQ(service->permission().value(), false);
  EXPECT_EQ(run_operation(plugins, "is_permission_granted", "{}"), "ok false");
  EXPECT_EQ(run_operation(plugins, "request_permission", "{}"), "ok \"denied\"");
  {
    // The server lives only in this block; its destructor closes the connection and so gives up
    // the name.
    FakeNotificationServer server;
    EXPECT_EQ(service->permission().value(), true);
    EXPECT_EQ(run_operation(plugins, "is_permission_granted", "{}"), "ok true");
    EXPECT_EQ(run_operation(plugins, "request_permission", "{}"), "ok \"granted\"");
    EXPECT_EQ(run_operation(plugins, "permission_state", "{}"), "ok \"granted\"");
    EXPECT_EQ(run_operation(plugins, "check_permissions", "{}"), "ok {\"display\":\"granted\"}");
  }
  // The loss of the server may be noticed only once the main context has run, so this polls for up
  // to five seconds.
  EXPECT_TRUE(
      pump_until([&] { return service->permission().ok() && !service->permission().value(); }));
}

TEST_F(NotificationsOnTheBus, WithoutABusPermissionAndHistoryAreUnavailable) {
  // The address names a socket that does not exist, so no connection can be made.
  platform::DesktopNotifier lost("Corvane Quoma", "com.corvane.app",
                                 "unix:path=" + (root / "no-bus").string());
  reminders::ToastReminderService cut_off(
      *store, lost, [this] { return now(); }, [] {});
  EXPECT_EQ(cut_off.permission().error(), ErrorCode::notification_service_unavailable);
  EXPECT_EQ(cut_off.clear_delivered().error(), ErrorCode::notification_history_unavailable);
  // Scheduling needs only the store.
  EXPECT_TRUE(cut_off.schedule(request("r1", "t", 60000)).ok());
}

TEST_F(NotificationsOnTheBus, OverdueRemindersAreDeliveredAtStartAndClicksOpenTheirTarget) {
  FakeNotificationServer server;
  // Due after 1 s, 2 s and one day.
  ASSERT_TRUE(service->schedule(request("r1", "With <target>", 1000, "/item/a1")).ok());
  ASSERT_TRUE(service->schedule(request("r2", "Plain", 2000)).ok());
  ASSERT_TRUE(service->schedule(request("r3", "Tomorrow", 86400000)).ok());

  // At +5 s, r1 is about 4 s overdue and r2 about 3 s, while r3 still lies almost a day ahead.
  skew = 5000;  // the program was not running when r1 and r2 fell due
  std::vector<std::string> launched;
  scheduler->set_launch_handler([&](const std::string& launch) { launched.push_back(launch); });
  scheduler->start();

  // Read without pumping: overdue reminders must have been shown by the time start() returns.
  const auto calls = server.notified();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].summary, "With <target>");
  // A click on it, and the button that completes its item (the server shows buttons).
  ASSERT_EQ(calls[0].actions.size(), 4u);
  // Actions come as pairs of key and label, so four entries are two actions. The fourth, the label
  // of "complete", is not compared.
  EXPECT_EQ(std::vector<std::string>(calls[0].actions.begin(), calls[0].actions.begin() + 3),
            (std::vector<std::string>{"default", "", "complete"}));
  EXPECT_EQ(calls[0].desktop_entry, build::kIdentifier);
  EXPECT_EQ(calls[0].app_name, "Corvane Quoma");
  EXPECT_EQ(calls[1].summary, "Plain");
  // r2 has no target, so it offers nothing to click.
  EXPECT_TRUE(calls[1].actions.empty());
  EXPECT_EQ(service->pending().value(), std::vector<std::string>{"r3"});

  // The click on r2 is sent first and must launch nothing. As signals of one connection arrive in
  // order, finding only r1's link below shows that it was ignored.
  server.invoke_action(calls[1].id, "default");
  server.invoke_action(calls[0].id, "default");
  ASSERT_TRUE(pump_until([&] { return !launched.empty(); }));
  EXPECT_EQ(launched, std::vector<std::string>{"corvane-quoma://item/a1"});

  ASSERT_TRUE(service->clear_delivered().ok());
  // Both shown notifications are closed, in the order of their delivery.
  EXPECT_EQ(server.closed(), (std::vector<std::uint32_t>{calls[0].id, calls[1].id}));
  // Clearing must not have sent another Notify.
  EXPECT_EQ(server.notified().size(), 2u);
}

TEST_F(NotificationsOnTheBus, TheTimerDeliversADueReminderOnce) {
  FakeNotificationServer server;
  scheduler->start();
  // The scheduler started with nothing to deliver, so it depends on the service's change callback
  // to learn of this reminder.
  ASSERT_TRUE(service->schedule(request("soon", "Soon", 300)).ok());
  ASSERT_TRUE(pump_until([&] { return !server.notified().empty(); }));
  // The predicate never holds, so this pumps for the full 500 ms and gives a second delivery time
  // to show up.
  pump_until([] { return false; }, 500);
  ASSERT_EQ(server.notified().size(), 1u);
  EXPECT_EQ(server.notified()[0].summary, "Soon");
  EXPECT_TRUE(service->pending().value().empty());
}

TEST_F(NotificationsOnTheBus, NotifyShowsTitleAndBody) {
  FakeNotificationServer server;
  framework::PluginRegistry plugins;
  framework::register_notification_commands(plugins, *notifier, *scheduler);
  EXPECT_EQ(run_operation(plugins, "notify", R"({"options":{"title":"Synced","body":"3 items"}})"),
            "ok null");
  EXPECT_EQ(run_operation(plugins, "notify", R"({"options":{"title":"Only a title"}})"), "ok null");
  // rfind with position 0 matches only at the start, so this accepts any error whatever its text.
  EXPECT_EQ(run_operation(plugins, "notify", R"({"options":{"body":"no title"}})").rfind("err ", 0),
            0u);
  EXPECT_EQ(run_operation(plugins, "notify", R"({})").rfind("err ", 0), 0u);
  const auto calls = server.notified();
  // Four requests but two calls: those without a title never reached the server.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].summary, "Synced");
  EXPECT_EQ(calls[0].body, "3 items");
  // A missing body arrives as an empty string.
  EXPECT_EQ(calls[1].body, "");
  EXPECT_TRUE(calls[0].actions.empty());
}

}  // namespace
}  // namespace quoma
