// The reminder agent in this process against the test's notification server, with the program's
// single-instance lock taken and released by the test as the program would: the agent stays quiet
// while the lock is held and takes over when it goes, each reminder is shown by one of the two,
// and a resume from suspend (logind's signal) or a jump of the clock delivers what fell due once.

#include "src/reminders/reminder_agent.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "quoma/build_settings.hpp"
#include "src/framework/plugins/single_instance.hpp"
#include "src/platform/desktop_notifier.hpp"
#include "src/reminders/reminder_service.hpp"
#include "src/reminders/toast.hpp"
#include "src/reminders/toast_scheduler.hpp"
#include "src/reminders/toast_store.hpp"
#include "tests/integration/notifications/fake_logind.hpp"
#include "tests/integration/notifications/fake_notification_server.hpp"
#include "tests/support/temporary_folder.hpp"

namespace quoma {
namespace {

namespace fs = std::filesystem;
using framework::SingleInstance;
using reminders::ToastEntry;
using reminders::ToastState;
using testing::FakeNotificationServer;
using testing::pump_until;

std::vector<std::string> summaries(const FakeNotificationServer& server) {
  std::vector<std::string> out;
  for (const auto& call : server.notified()) out.push_back(call.summary);
  return out;
}

class ReminderAgentOnTheBus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The agent listens for logind on the system bus; here that is the test's session bus.
    const char* session = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NE(session, nullptr) << "run under dbus-run-session";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
  }

  void SetUp() override {
    root = folder_.path();
    store = std::make_unique<reminders::FileToastStore>(
        [this] { return std::optional<fs::path>(root / "state"); }, [] { return 1; });
    notifier = std::make_unique<platform::DesktopNotifier>("Corvane Quoma",
                                                           std::string(build::kIdentifier));
  }

  std::unique_ptr<reminders::ReminderAgent> make_agent() {
    return std::make_unique<reminders::ReminderAgent>(reminders::ReminderAgent::Parts{
        *store, *notifier, [this] { return clock(); }, instance_folder(), [this] { return wanted; },
        [this](const std::string& link) { launched.push_back(link); },
        [this] { quit_called = true; }, [this] { ++programs_opened; }});
  }

  std::optional<std::int64_t> clock() const {
    return reminders::system_wall_clock_ms().value() + skew;
  }
  std::string instance_folder() const { return (root / "run").string(); }

  // Adds an entry to the stored schedule, as the program's notification_schedule does.
  void schedule(const std::string& id, const std::string& title, std::int64_t at_ms) {
    auto loaded = store->load();
    auto state = std::get<ToastState>(loaded);
    const std::string path = "item/" + id;
    state.scheduled.push_back({reminders::reminder_toast_id(id),
                               std::string(reminders::kReminderGroup), id, at_ms,
                               reminders::toast_xml(title, path).value(), title,
                               std::string(reminders::kLaunchPrefix) + path});
    ASSERT_FALSE(store->save(state).has_value());
  }
  ToastState stored() { return std::get<ToastState>(store->load()); }

  // The program's claim of the single instance, as its start makes it.
  std::unique_ptr<SingleInstance> start_program() {
    SingleInstance::Options options;
    options.folder = instance_folder();
    auto claim = SingleInstance::claim(options, {{"corvane-quoma"}, "/"});
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstance>>(claim));
    return std::move(std::get<std::unique_ptr<SingleInstance>>(claim));
  }

  quoma::testing::TemporaryFolder folder_{"quoma-agent"};
  fs::path root;
  std::int64_t skew = 0;
  bool wanted = true;
  bool quit_called = false;
  int programs_opened = 0;
  std::vector<std::string> launched;
  std::unique_ptr<reminders::FileToastStore> store;
  std::unique_ptr<platform::DesktopNotifier> notifier;
};

TEST_F(ReminderAgentOnTheBus, DeliversADueReminderWhileTheProgramIsClosed) {
  FakeNotificationServer server;
  const std::int64_t at = *clock() + 500;
  schedule("r1", "Water the plants", at);
  auto agent = make_agent();
  agent->start();
  ASSERT_TRUE(pump_until([&] { return !server.notified().empty(); }));
  EXPECT_GE(*clock(), at) << "delivered before its time";
  EXPECT_EQ(summaries(server), std::vector<std::string>{"Water the plants"});
  const ToastState state = stored();
  EXPECT_TRUE(state.scheduled.empty());
  ASSERT_EQ(state.delivered.size(), 1u);
  EXPECT_TRUE(state.delivered[0].by_agent);
}

TEST_F(ReminderAgentOnTheBus, StaysQuietWhileTheProgramRunsAndTakesOverWhenItEnds) {
  FakeNotificationServer server;
  auto program = start_program();
  schedule("r1", "Call the bank", *clock() - 1000);
  auto agent = make_agent();
  agent->start();
  agent->wake();
  EXPECT_FALSE(pump_until([&] { return !server.notified().empty(); }, 300));
  EXPECT_EQ(stored().scheduled.size(), 1u) << "the agent took the program's reminder";

  program.reset();  // the program ends: the agent's watch on the lock wakes it
  ASSERT_TRUE(pump_until([&] { return !server.notified().empty(); }));
  EXPECT_EQ(summaries(server), std::vector<std::string>{"Call the bank"});
  EXPECT_TRUE(stored().scheduled.empty());
}

TEST_F(ReminderAgentOnTheBus, TheProgramStartingAfterTheAgentDeliversTheRestOnce) {
  FakeNotificationServer server;
  schedule("r1", "Before the start", *clock() - 1000);
  auto agent = make_agent();
  agent->start();
  ASSERT_TRUE(pump_until([&] { return server.notified().size() == 1; }));

  auto program = start_program();
  reminders::ToastScheduler program_scheduler(*store, *notifier, [this] { return clock(); });
  schedule("r2", "After the start", *clock() - 500);
  agent->wake();
  EXPECT_EQ(stored().scheduled.size(), 1u) << "the agent delivered while the program runs";
  program_scheduler.deliver_due();
  ASSERT_TRUE(pump_until([&] { return server.notified().size() == 2; }));
  agent->wake();
  EXPECT_FALSE(pump_until([&] { return server.notified().size() > 2; }, 300));
  EXPECT_EQ(summaries(server), (std::vector<std::string>{"Before the start", "After the start"}));
  const ToastState state = stored();
  ASSERT_EQ(state.delivered.size(), 2u);
  EXPECT_TRUE(state.delivered[0].by_agent);
  EXPECT_FALSE(state.delivered[1].by_agent);
}

TEST_F(ReminderAgentOnTheBus, AResumeDeliversWhatFellDueDuringTheSleepOnce) {
  FakeNotificationServer server;
  testing::FakeLogind logind(g_getenv("DBUS_SESSION_BUS_ADDRESS"));
  ASSERT_TRUE(logind.owns_name());
  auto agent = make_agent();
  agent->start();  // nothing scheduled: the agent sleeps for a minute
  schedule("r1", "Due during the sleep", *clock() - 60000);

  logind.prepare_for_sleep(true);
  EXPECT_FALSE(pump_until([&] { return !server.notified().empty(); }, 300));
  logind.prepare_for_sleep(false);
  ASSERT_TRUE(pump_until([&] { return !server.notified().empty(); }));
  logind.prepare_for_sleep(false);
  schedule("r2", "Seen after the second resume", *clock() - 1);
  logind.prepare_for_sleep(false);
  ASSERT_TRUE(pump_until([&] { return server.notified().size() == 2; }));
  EXPECT_EQ(summaries(server),
            (std::vector<std::string>{"Due during the sleep", "Seen after the second resume"}));
}

TEST_F(ReminderAgentOnTheBus, AJumpOfTheClockDeliversEachReminderThatFellDueOnce) {
  FakeNotificationServer server;
  schedule("r1", "In an hour", *clock() + 3600000);
  schedule("r2", "In two hours", *clock() + 7200000);
  schedule("r3", "Tomorrow", *clock() + 86400000);
  auto agent = make_agent();
  agent->start();
  EXPECT_FALSE(pump_until([&] { return !server.notified().empty(); }, 200));
  skew = 7200000;  // the clock is set two hours ahead
  agent->wake();
  agent->wake();
  ASSERT_TRUE(pump_until([&] { return server.notified().size() == 2; }));
  EXPECT_FALSE(pump_until([&] { return server.notified().size() > 2; }, 200));
  EXPECT_EQ(summaries(server), (std::vector<std::string>{"In an hour", "In two hours"}));
  EXPECT_EQ(stored().scheduled.size(), 1u);
}

TEST_F(ReminderAgentOnTheBus, KeepsTheScheduleUntilANotificationServerIsThere) {
  schedule("r1", "Before the desktop is up", *clock() - 1000);
  auto agent = make_agent();
  agent->start();  // the session's notification server has not started yet
  EXPECT_EQ(stored().scheduled.size(), 1u) << "a reminder left the schedule with nobody to show it";
  FakeNotificationServer server;
  agent->wake();
  ASSERT_TRUE(pump_until([&] { return !server.notified().empty(); }));
  EXPECT_EQ(summaries(server), std::vector<std::string>{"Before the desktop is up"});
}

TEST_F(ReminderAgentOnTheBus, EndsWhenTheSettingIsTurnedOffAndOpensTheLinkOfAClick) {
  FakeNotificationServer server;
  schedule("r1", "Open me", *clock() - 1);
  auto agent = make_agent();
  agent->start();
  ASSERT_TRUE(pump_until([&] { return !server.notified().empty(); }));
  server.invoke_action(server.notified()[0].id, "default");
  ASSERT_TRUE(pump_until([&] { return !launched.empty(); }));
  EXPECT_EQ(launched, std::vector<std::string>{"corvane-quoma://item/r1"});

  wanted = false;
  schedule("r2", "Not after the setting went off", *clock() - 1);
  agent->wake();
  EXPECT_TRUE(quit_called);
  EXPECT_EQ(server.notified().size(), 1u);
}

// The "Complete" button with the window closed: the agent leaves the item in the store once and
// opens the program, whose page takes it at its next start; while the program runs the agent
// leaves the button to it.
TEST_F(ReminderAgentOnTheBus, CompleteWithTheWindowClosedLeavesTheItemForTheProgramOnce) {
  FakeNotificationServer server;
  schedule("r1", "Pay the rent", *clock() - 1);
  auto agent = make_agent();
  agent->start();
  ASSERT_TRUE(pump_until([&] { return !server.notified().empty(); }));
  const auto shown = server.notified()[0];
  ASSERT_EQ(shown.actions.size(), 4u);
  EXPECT_EQ(shown.actions[0], "default");
  EXPECT_EQ(shown.actions[2], "complete");
  EXPECT_FALSE(shown.actions[3].empty());

  server.invoke_action(shown.id, "complete");
  server.invoke_action(shown.id, "complete");
  ASSERT_TRUE(pump_until([&] { return programs_opened == 1; }));
  EXPECT_FALSE(pump_until([&] { return programs_opened > 1; }, 300));
  ASSERT_EQ(stored().completions.size(), 1u);
  EXPECT_EQ(stored().completions[0].target, "item/r1");
  EXPECT_TRUE(launched.empty()) << "the button is not a click on the notification";

  // The program's next run lists it for its page, which drops it once written.
  auto program = start_program();
  reminders::ToastReminderService service(
      *store, *notifier, [this] { return clock(); }, [] {});
  auto pending = service.completions();
  ASSERT_TRUE(pending.ok());
  ASSERT_EQ(pending.value().size(), 1u);
  EXPECT_EQ(pending.value()[0].target, "item/r1");
  ASSERT_TRUE(service.completion_done(pending.value()[0].id).ok());
  EXPECT_TRUE(stored().completions.empty());

  // While the program runs, the agent leaves the button to it.
  schedule("r2", "While the program runs", *clock() - 1);
  // The program joins the bus with a connection of its own, as its own process would.
  platform::DesktopNotifier program_notifier("Corvane Quoma", std::string(build::kIdentifier));
  reminders::ToastScheduler program_scheduler(*store, program_notifier, [this] { return clock(); });
  int page_told = 0;
  program_scheduler.set_completion_handler([&] { ++page_told; });
  program_scheduler.start();
  ASSERT_TRUE(pump_until([&] { return server.notified().size() == 2; }));
  server.invoke_action(server.notified()[1].id, "complete");
  ASSERT_TRUE(pump_until([&] { return page_told == 1; }));
  EXPECT_FALSE(pump_until([&] { return programs_opened > 1; }, 300));
  ASSERT_EQ(stored().completions.size(), 1u);
  EXPECT_EQ(stored().completions[0].target, "item/r2");
}

}  // namespace
}  // namespace quoma
