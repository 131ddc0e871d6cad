/*
 * Drives a ToastScheduler against an in-memory store, a recording notifier and a clock set by
 * hand: a test fills store.state, calls the scheduler and reads the fakes back. Due entries travel
 * from state.scheduled through the notifier into state.delivered, and later click, button and
 * close signals are matched against that history by server name and notification number together.
 * The agent fixtures add a counted gate, which stands for the lock that decides whether the agent
 * may touch the store it shares with the program. The parameterised suites send the same signals
 * as the program and as the agent, to pin down which of the two answers.
 */
#include "src/reminders/toast_scheduler.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "tests/unit/reminders/reminder_fakes.hpp"

namespace quoma::reminders {
namespace {

using testing::FakeClock;
using testing::FakeNotifier;
using testing::MemoryToastStore;

// Derives the id, remote id and title from one word, so a test can recognise an entry wherever it
// turns up: entry("late", now) has id "id-late", remote id "late" and title "title late". The
// values are given by position and must follow the member order of ToastEntry.
ToastEntry entry(std::string remote, std::int64_t at,
                 std::optional<std::string> launch = std::nullopt) {
  return {"id-" + remote, "quoma-reminders", remote,           at,
          "<toast/>",     "title " + remote, std::move(launch)};
}

class ToastSchedulerTest : public ::testing::Test {
 protected:
  MemoryToastStore store;
  FakeNotifier notifier;
  FakeClock clock;
  // Declared last because members are built in order of declaration: the scheduler takes the store
  // and the notifier at construction and must also be destroyed before them. The lambda reads
  // clock.now on each call, so a test moves time by assigning to it.
  ToastScheduler scheduler{store, notifier, [this] { return clock.now; }};
};

// An entry is due when its time is equal to the clock or earlier, so "late" at now is shown and
// "future" at now + 1 is not. "late" stands first in the store, yet "early" at now - 5000 must be
// shown first, which proves the order comes from the times.
TEST_F(ToastSchedulerTest, DeliversDueEntriesOnceInTimeOrder) {
  const std::int64_t now = *clock.now;
  store.state.scheduled = {entry("late", now), entry("future", now + 1),
                           entry("early", now - 5000, std::string("corvane-quoma://item/a1"))};
  scheduler.deliver_due();
  ASSERT_EQ(notifier.shown.size(), 2u);
  EXPECT_EQ(notifier.shown[0].summary, "title early");
  // The click action is offered only for an entry with a launch link: "early" has one, "late" has
  // none.
  EXPECT_TRUE(notifier.shown[0].default_action);
  EXPECT_EQ(notifier.shown[1].summary, "title late");
  EXPECT_FALSE(notifier.shown[1].default_action);
  ASSERT_EQ(store.state.scheduled.size(), 1u);
  EXPECT_EQ(store.state.scheduled[0].remote_id, "future");
  ASSERT_EQ(store.state.delivered.size(), 2u);
  EXPECT_EQ(store.state.delivered[0].shown.id, 1u);
  EXPECT_EQ(store.state.delivered[0].launch, "corvane-quoma://item/a1");

  // A second run at the same time finds just "future" left and shows nothing more. The count goes
  // from 2 to 3 only after the clock reaches now + 1.
  scheduler.deliver_due();
  EXPECT_EQ(notifier.shown.size(), 2u);
  clock.now = now + 1;
  scheduler.deliver_due();
  EXPECT_EQ(notifier.shown.size(), 3u);
}

// With no server to show it, a due entry is handed to the unshown handler but keeps its place in
// the schedule, so a later run can still show it. "later" is a minute ahead and must not reach the
// handler.
TEST_F(ToastSchedulerTest, WithoutANotificationServerTheDueEntriesGoToThePageAndStay) {
  std::vector<framework::ToastDelivery::Unshown> unshown;
  scheduler.set_unshown_handler([&](const auto& entry) { unshown.push_back(entry); });
  store.state.scheduled = {entry("due", *clock.now, std::string("corvane-quoma://item/a1")),
                           entry("later", *clock.now + 60000)};
  notifier.server_presence = platform::ServerPresence::absent;
  scheduler.deliver_due();
  EXPECT_TRUE(notifier.shown.empty());
  ASSERT_EQ(unshown.size(), 1u);
  EXPECT_EQ(unshown[0].id, "due");
  EXPECT_EQ(unshown[0].title, "title due");
  EXPECT_EQ(unshown[0].at_ms, *clock.now);
  EXPECT_EQ(unshown[0].target, "item/a1");
  EXPECT_EQ(store.state.scheduled.size(), 2u) << "a due entry left the schedule unseen";

  // Once a server is there, the entry that was kept is shown and leaves the schedule. The handler
  // is not called again, so unshown stays at 1, and the one entry left is "later".
  notifier.server_presence = platform::ServerPresence::present;
  scheduler.deliver_due();
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].summary, "title due");
  EXPECT_EQ(unshown.size(), 1u);
  EXPECT_EQ(store.state.scheduled.size(), 1u);
}

// Taking an entry off the schedule has to be saved before it is shown. If showing came first, a
// failed save would leave the entry due and the next run would show it again.
TEST_F(ToastSchedulerTest, NothingIsShownWhenTheScheduleCannotBeWritten) {
  store.state.scheduled = {entry("a", *clock.now)};
  store.fail_saves_after = 0;
  scheduler.deliver_due();
  EXPECT_TRUE(notifier.shown.empty());
  // Lifts the save failure, so that the second half tests an unreadable store alone.
  store.fail_saves_after = -1;
  store.unreadable = true;
  scheduler.deliver_due();
  EXPECT_TRUE(notifier.shown.empty());
}

// The entry is 86400000 ms, one day, overdue. start() has to deliver it by itself, since the test
// never calls deliver_due().
TEST_F(ToastSchedulerTest, StartDeliversOverdueEntries) {
  store.state.scheduled = {entry("missed", *clock.now - 86400000)};
  scheduler.start();
  ASSERT_EQ(notifier.shown.size(), 1u);
  // start() also hooks the scheduler up to the notifier's signals; without both handlers, clicks
  // and closes would not reach it.
  EXPECT_TRUE(notifier.on_action && notifier.on_closed);
}

// Five signals arrive and one opens a link: it needs a known server and number pair, the "default"
// action and a stored launch. Each of the other four breaks one of these conditions.
TEST_F(ToastSchedulerTest, ClickOpensTheLaunchOfOwnNotificationsOnly) {
  std::vector<std::string> launched;
  scheduler.set_launch_handler([&](const std::string& launch) { launched.push_back(launch); });
  store.state.delivered = {{{":1.7", 3}, std::string("corvane-quoma://item/a1")},
                           {{":1.7", 4}, std::nullopt}};
  scheduler.handle_action({":1.7", 3}, "default");
  scheduler.handle_action({":1.7", 3}, "other");
  scheduler.handle_action({":1.8", 3}, "default");  // another server's notification 3
  scheduler.handle_action({":1.7", 4}, "default");  // no target
  // Number 99 is not in the history, so there is no link to open.
  scheduler.handle_action({":1.7", 99}, "default");
  EXPECT_EQ(launched, std::vector<std::string>{"corvane-quoma://item/a1"});
}

TEST_F(ToastSchedulerTest, ClosedNotificationsLeaveTheHistory) {
  store.state.delivered = {{{":1.7", 3}, std::nullopt}, {{":1.7", 4}, std::nullopt}};
  scheduler.handle_closed({":1.7", 3});
  // Number 4 exists, but under ":1.7". Matching by number alone would drop the wrong record here.
  scheduler.handle_closed({":1.9", 4});
  ASSERT_EQ(store.state.delivered.size(), 1u);
  EXPECT_EQ(store.state.delivered[0].shown.id, 4u);
}

// A direct notification skips the schedule but still enters the history. It carries no launch
// link, hence no click action.
TEST_F(ToastSchedulerTest, ShowNowRecordsTheNotification) {
  EXPECT_TRUE(scheduler.show_now("Hello", "World"));
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].body, "World");
  EXPECT_FALSE(notifier.shown[0].default_action);
  EXPECT_EQ(store.state.delivered.size(), 1u);
  // When the notifier refuses, show_now() returns false and writes no record, so the history stays
  // at the one from the first call.
  notifier.refuse_notify = true;
  EXPECT_FALSE(scheduler.show_now("Hello", ""));
  EXPECT_EQ(store.state.delivered.size(), 1u);
}

// A gate that lets the scheduler through a set number of times, as the agent's lock does while
// the program is closed, and then answers that the program runs.
struct CountedGate {
  // 1 << 30 is 1073741824 asks, far more than a test makes, so the gate counts as open unless a
  // test lowers it.
  int open_for = 1 << 30;
  int asked = 0;
  DeliveryGate gate() {
    // Captures this, so the CountedGate must outlive the scheduler that holds the gate. In return,
    // open_for can still be changed after the scheduler is built, which the tests rely on.
    return [this]() -> std::unique_ptr<DeliveryRight> {
      // The count is compared before it goes up. With open_for at 1 the first ask compares 0 with
      // 1 and gets a right; the second compares 1 with 1 and gets null.
      if (asked++ >= open_for) return nullptr;
      return std::make_unique<DeliveryRight>();
    };
  }
};

class AgentSchedulerTest : public ::testing::Test {
 protected:
  MemoryToastStore store;
  FakeNotifier notifier;
  FakeClock clock;
  CountedGate gate;
  // The gate member must stand above this one, because gate.gate() runs while the agent is being
  // built.
  ToastScheduler agent{store, notifier, [this] { return clock.now; }, Deliverer::agent,
                       gate.gate()};
};

// The very first ask is refused. The entry must stay for the program to deliver, and saves at 0
// shows that the agent did not write the store at all.
TEST_F(AgentSchedulerTest, DeliversNothingWhileTheProgramRuns) {
  gate.open_for = 0;
  store.state.scheduled = {entry("due", *clock.now)};
  agent.deliver_due();
  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_EQ(store.state.scheduled.size(), 1u);
  EXPECT_EQ(store.saves, 0);
}

// The first right covers taking the entry off the schedule and showing it; the second ask, for
// writing the history, is refused. The entry is then in neither list, so the click can be answered
// only from what the agent itself remembers of the notification.
TEST_F(AgentSchedulerTest, AProgramStartingWhileItShowsKeepsTheStoreAndTheClickStillOpens) {
  gate.open_for = 1;  // the program takes the lock between taking the entries and recording them
  store.state.scheduled = {entry("due", *clock.now, "corvane-quoma://item/a1")};
  agent.deliver_due();
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_TRUE(store.state.scheduled.empty());
  EXPECT_TRUE(store.state.delivered.empty()) << "the history was written while the program ran";
  std::vector<std::string> launched;
  agent.set_launch_handler([&](const std::string& launch) { launched.push_back(launch); });
  agent.handle_action({":1.7", 1}, "default");
  EXPECT_EQ(launched, std::vector<std::string>{"corvane-quoma://item/a1"});
}

// The mark is kept in the shared store because both processes read it later to decide which of
// them answers a click.
TEST_F(AgentSchedulerTest, MarksItsNotificationsAsTheAgents) {
  store.state.scheduled = {entry("due", *clock.now)};
  agent.deliver_due();
  ASSERT_EQ(store.state.delivered.size(), 1u);
  EXPECT_TRUE(store.state.delivered[0].by_agent);
}

// Which process answers a stored notification: who it is, who showed the notification, whether
// the program runs, and whether it acts.
struct StoredCase {
  Deliverer who;
  bool by_agent;
  bool program_runs;
  bool acts;
};

// Builds the case's part of the test name, which must be unique within a suite and made of
// letters, digits or underscores. {agent, false, true, false} gives
// "AgentOnTheProgramsWhileTheProgramRuns". The acts field is left out, so two rows that differ
// only there would clash.
std::string stored_case_name(const ::testing::TestParamInfo<StoredCase>& info) {
  const StoredCase& c = info.param;
  return std::string(c.who == Deliverer::agent ? "Agent" : "Program") +
         (c.by_agent ? "OnTheAgents" : "OnThePrograms") +
         (c.program_runs ? "WhileTheProgramRuns" : "WhileItIsClosed");
}

// A scheduler of the case's process over a store holding notification 3 of ":1.7", with a link.
class StoredNotificationTest : public ::testing::TestWithParam<StoredCase> {
 protected:
  void SetUp() override {
    const StoredCase c = GetParam();
    // A running program shuts out only the agent, so the gate is closed for that pairing alone.
    // The condition groups as (runs and agent) ? 0 : 1 << 30.
    gate.open_for = c.program_runs && c.who == Deliverer::agent ? 0 : 1 << 30;
    scheduler = std::make_unique<ToastScheduler>(
        store, notifier, [this] { return clock.now; }, c.who, gate.gate());
    // Number 3 has a link and number 4 has none, and both carry the same by_agent mark, so a test
    // can send signals for either.
    store.state.delivered = {{{":1.7", 3}, std::string(link), c.by_agent},
                             {{":1.7", 4}, std::nullopt, c.by_agent}};
  }

  static constexpr const char* link = "corvane-quoma://shared/w:1/item/a1";
  MemoryToastStore store;
  FakeNotifier notifier;
  FakeClock clock;
  CountedGate gate;
  // Built in SetUp because the deliverer comes from the test parameter. As the last member it is
  // destroyed first, before the fakes it uses.
  std::unique_ptr<ToastScheduler> scheduler;
};

// A click opens the program's own for the program; for the agent its own and, only while the
// program is closed, the program's.
class StoredClickTest : public StoredNotificationTest {};

TEST_P(StoredClickTest, OpensOnlyWhatThisProcessAnswersFor) {
  std::vector<std::string> launched;
  scheduler->set_launch_handler([&](const std::string& launch) { launched.push_back(launch); });
  scheduler->handle_action({":1.7", 3}, "default");
  EXPECT_EQ(launched.size(), GetParam().acts ? 1u : 0u);
}

// While the program runs, the rows pair up: a notification is opened by the process that showed it
// and ignored by the other, so one click does not open the link twice.
INSTANTIATE_TEST_SUITE_P(Clicks, StoredClickTest,
                         ::testing::Values(StoredCase{Deliverer::program, false, true, true},
                                           StoredCase{Deliverer::program, true, true, false},
                                           StoredCase{Deliverer::agent, true, true, true},
                                           StoredCase{Deliverer::agent, false, true, false},
                                           StoredCase{Deliverer::agent, false, false, true}),
                         stored_case_name);

// The button needs both a launch link on the entry and a server that shows buttons. "bare" fails
// the first condition, and "later" below fails the second.
TEST_F(ToastSchedulerTest, OffersTheCompleteButtonOnItemRemindersWhereTheServerShowsButtons) {
  store.state.scheduled = {entry("item", *clock.now, std::string("corvane-quoma://item/a1")),
                           entry("bare", *clock.now)};
  scheduler.deliver_due();
  ASSERT_EQ(notifier.shown.size(), 2u);
  ASSERT_EQ(notifier.shown[0].buttons.size(), 1u);
  EXPECT_EQ(notifier.shown[0].buttons[0].key, "complete");
  EXPECT_FALSE(notifier.shown[0].buttons[0].label.empty());
  EXPECT_TRUE(notifier.shown[1].buttons.empty()) << "a reminder without an item has no button";

  // Without button support the reminder is still shown and keeps its click action; just the button
  // is dropped.
  notifier.buttons_shown = false;
  store.state.scheduled = {entry("later", *clock.now, std::string("corvane-quoma://item/b2"))};
  scheduler.deliver_due();
  ASSERT_EQ(notifier.shown.size(), 3u);
  EXPECT_TRUE(notifier.shown[2].buttons.empty());
  EXPECT_TRUE(notifier.shown[2].default_action);
}

// The "Complete" button leaves the item in the store once per notification, whichever process
// showed it, and tells the process's handler; the agent does so only while the program is closed.
class CompleteButtonTest : public StoredNotificationTest {};

// Four signals lead to at most one completion: the repeat, the notification without a link and the
// unknown server must add nothing. The handler is told once, in step with the one stored record.
TEST_P(CompleteButtonTest, RecordsTheItemOnceForWhoeverHoldsTheStore) {
  int told = 0;
  scheduler->set_completion_handler([&] { ++told; });
  scheduler->handle_action({":1.7", 3}, "complete");
  scheduler->handle_action({":1.7", 3}, "complete");  // a server that sends the signal twice
  scheduler->handle_action({":1.7", 4}, "complete");  // no item
  scheduler->handle_action({":1.9", 3}, "complete");  // another server's notification 3
  // A process that may not act leaves the store untouched and its handler uncalled.
  if (!GetParam().acts) {
    EXPECT_TRUE(store.state.completions.empty());
    EXPECT_EQ(told, 0);
    return;
  }
  ASSERT_EQ(store.state.completions.size(), 1u);
  EXPECT_EQ(store.state.completions[0].target, "shared/w:1/item/a1");
  // The id joins server and number with a slash, so a repeated signal for notification 3 of ":1.7"
  // has the same id.
  EXPECT_EQ(store.state.completions[0].id, ":1.7/3");
  EXPECT_EQ(told, 1);
}

// Unlike clicks, the by_agent mark makes no difference here. The program acts on both kinds, and
// the agent acts on both kinds only when the program is closed.
INSTANTIATE_TEST_SUITE_P(Buttons, CompleteButtonTest,
                         ::testing::Values(StoredCase{Deliverer::program, false, true, true},
                                           StoredCase{Deliverer::program, true, true, true},
                                           StoredCase{Deliverer::agent, true, true, false},
                                           StoredCase{Deliverer::agent, false, true, false},
                                           StoredCase{Deliverer::agent, true, false, true},
                                           StoredCase{Deliverer::agent, false, false, true}),
                         stored_case_name);

// The handler may be told only after the completion is saved; otherwise it would look in the store
// for a record that is not there.
TEST_F(ToastSchedulerTest, ACompletionThatCannotBeStoredIsNotAnnounced) {
  store.state.delivered = {{{":1.7", 3}, std::string("corvane-quoma://item/a1")}};
  int told = 0;
  scheduler.set_completion_handler([&] { ++told; });
  store.fail_saves_after = 0;
  scheduler.handle_action({":1.7", 3}, "complete");
  EXPECT_EQ(told, 0);
  EXPECT_TRUE(store.state.completions.empty());
}

}  // namespace
}  // namespace quoma::reminders
