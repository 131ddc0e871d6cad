// The program's probe build under Xvfb and a session bus: a reminder that fell due while the
// program was closed is delivered at start, and a click on it reaches the page as a deep link; the
// same build as the reminder agent delivers while the program is closed, and the click on the
// agent's notification reaches the running program as a second start.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "src/reminders/toast.hpp"
#include "src/reminders/toast_scheduler.hpp"
#include "src/reminders/toast_store.hpp"
#include "support/probe_process.hpp"
#include "tests/integration/notifications/fake_notification_server.hpp"

namespace quoma {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ReminderClickEndToEnd : public testing::ProgramTest {
 protected:
  // Seeds the toast store with one reminder that fell due an hour ago.
  void seed_overdue(const std::string& title, const std::string& path) {
    reminders::ToastEntry entry{reminders::reminder_toast_id("r1"),
                                std::string(reminders::kReminderGroup),
                                "r1",
                                reminders::system_wall_clock_ms().value() - 3600000,
                                reminders::toast_xml(title, path).value(),
                                title,
                                std::string(reminders::kLaunchPrefix) + path};
    reminders::FileToastStore store(
        [this] { return std::optional<fs::path>(home() / "state" / "com.corvane.app"); },
        [] { return 0; });
    ASSERT_FALSE(store.save(reminders::ToastState{{entry}, {}, {}}).has_value());
  }

  reminders::ToastState stored() {
    reminders::FileToastStore store(
        [this] { return std::optional<fs::path>(home() / "state" / "com.corvane.app"); },
        [] { return 0; });
    auto loaded = store.load();
    return std::get<reminders::ToastState>(loaded);
  }

  fs::path agent_entry() const {
    return home() / "config" / "autostart" / "com.corvane.app.reminder-agent.desktop";
  }

  // The reminder agent of this test's user, stopped with the test.
  struct Agent {
    pid_t pid = -1;
    ~Agent() { testing::stop_program(pid); }
  };
};

TEST_F(ReminderClickEndToEnd, OverdueReminderIsShownAtStartAndItsClickReachesThePage) {
  testing::FakeNotificationServer server;
  seed_overdue("Pay the rent", "item/a1");
  program_ = testing::start_program(QUOMA_PROBE_BINARY, home(), {"corvane-quoma://capture"});
  // The page has its listeners once it shows the link the program started with.
  ASSERT_EQ(testing::wait_for_title(program_, R"(current ["corvane-quoma://capture"])", 20s),
            R"(current ["corvane-quoma://capture"])");
  ASSERT_TRUE(testing::pump_until([&] { return !server.notified().empty(); }, 10000));
  const auto shown = server.notified();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].summary, "Pay the rent");
  // The click, and the button that completes the reminder's item (labelled in the session's
  // language) on a server that offers buttons.
  ASSERT_EQ(shown[0].actions.size(), 4u);
  EXPECT_EQ(shown[0].actions[0], "default");
  EXPECT_EQ(shown[0].actions[2], "complete");
  EXPECT_FALSE(shown[0].actions[3].empty());

  server.invoke_action(shown[0].id, "default");
  EXPECT_EQ(
      testing::wait_for_title(program_, R"(corvane://deep-link "corvane-quoma://item/a1")", 10s),
      R"(corvane://deep-link "corvane-quoma://item/a1")");
  EXPECT_FALSE(testing::wait_exit(program_, 100ms).has_value()) << "the program ended";
}

TEST_F(ReminderClickEndToEnd, TheAgentDeliversWhileClosedAndItsClickOpensTheRunningProgram) {
  testing::FakeNotificationServer server;
  seed_overdue("Renew the passport", "item/a1");
  fs::create_directories(agent_entry().parent_path());
  std::ofstream(agent_entry()) << "[Desktop Entry]\n";
  Agent agent;
  agent.pid = testing::start_program(QUOMA_PROBE_BINARY, home(), {"--reminder-agent"},
                                     home() / "agent.log");
  ASSERT_TRUE(testing::pump_until([&] { return !server.notified().empty(); }, 10000));
  EXPECT_EQ(server.notified()[0].summary, "Renew the passport");
  EXPECT_FALSE(testing::wait_exit(agent.pid, 100ms).has_value()) << "the agent ended";

  program_ = testing::start_program(QUOMA_PROBE_BINARY, home(), {"corvane-quoma://capture"});
  ASSERT_EQ(testing::wait_for_title(program_, R"(current ["corvane-quoma://capture"])", 20s),
            R"(current ["corvane-quoma://capture"])");
  // The program keeps the setting's entry, which now names the program itself.
  std::ostringstream entry;
  entry << std::ifstream(agent_entry()).rdbuf();
  EXPECT_NE(entry.str().find(" --reminder-agent\n"), std::string::npos) << entry.str();

  server.invoke_action(server.notified()[0].id, "default");
  EXPECT_EQ(
      testing::wait_for_title(program_, R"(corvane://deep-link "corvane-quoma://item/a1")", 10s),
      R"(corvane://deep-link "corvane-quoma://item/a1")");
  EXPECT_EQ(server.notified().size(), 1u) << "the reminder was shown twice";
  const auto state = stored();
  EXPECT_TRUE(state.scheduled.empty());
  ASSERT_EQ(state.delivered.size(), 1u);
  EXPECT_TRUE(state.delivered[0].by_agent);
}

TEST_F(ReminderClickEndToEnd, TheAgentEndsAtOnceWhenTheSettingIsOff) {
  Agent agent;
  agent.pid = testing::start_program(QUOMA_PROBE_BINARY, home(), {"--reminder-agent"});
  EXPECT_EQ(testing::wait_exit(agent.pid, 10s), 0);
  agent.pid = -1;
}

}  // namespace
}  // namespace quoma
