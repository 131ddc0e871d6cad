/*
 * Checks the reminder service against the fake store, notifier and clock. schedule() validates its
 * input, drops an earlier toast with the same id and then adds the new one, in two separate saves;
 * cancel(), pending() and completions() work on the same stored state. Tests put state into the
 * store directly or make its next save fail, then compare both the error code and what is left
 * stored. Permission and clearing delivered toasts also depend on the notifier.
 */
#include "src/reminders/reminder_service.hpp"

#include <gtest/gtest.h>

#include "src/reminders/toast.hpp"
#include "tests/unit/reminders/reminder_fakes.hpp"

namespace quoma::reminders {
namespace {

using testing::FakeClock;
using testing::FakeNotifier;
using testing::MemoryToastStore;

class ReminderServiceTest : public ::testing::Test {
 protected:
  // The clock is read through the lambda at each call, so a test can change clock.now after the
  // service is built.
  ToastReminderService service{store, notifier, [this] { return clock.now; },
                               [this] { ++changes; }};

  ReminderRequest request(std::string id = "r1", std::string title = "Call Anna") const {
    // One minute ahead is inside the accepted window. clock.now must hold a value here.
    return {std::move(id), std::move(title), *clock.now + 60000, std::nullopt};
  }
  ErrorCode code_of(const ReminderRequest& r) {
    auto result = service.schedule(r);
    EXPECT_FALSE(result.ok());
    // No test expects this code, so an unexpected success also fails the caller's comparison
    // instead of reading an error that is not there.
    return result.ok() ? ErrorCode::invalid_credential_key : result.error();
  }

  MemoryToastStore store;
  FakeNotifier notifier;
  FakeClock clock;
  int changes = 0;
};

TEST_F(ReminderServiceTest, SizesOfIdAndTitle) {
  std::string two_byte_id;
  // 100 two-byte letters make 200 bytes and still pass; one more letter is refused.
  for (int i = 0; i < 100; ++i) two_byte_id += "ж";
  EXPECT_TRUE(service.schedule(request(two_byte_id)).ok());
  EXPECT_EQ(code_of(request(two_byte_id + "a")), ErrorCode::invalid_notification);
  EXPECT_EQ(code_of(request("")), ErrorCode::invalid_notification);
  EXPECT_TRUE(service.schedule(request("r2", std::string(4096, 'x'))).ok());
  EXPECT_TRUE(service.schedule(request("r3", "")).ok());
  EXPECT_EQ(code_of(request("r4", std::string(4097, 'x'))), ErrorCode::invalid_notification);
}

TEST_F(ReminderServiceTest, TimeWindow) {
  auto r = request();
  const std::int64_t now = *clock.now;
  // The window excludes now itself and includes its last millisecond. The extreme values would
  // overflow a careless at - now: INT64_MIN minus a positive clock is out of range.
  const std::pair<std::int64_t, bool> cases[] = {
      {now, false},
      {now + 1, true},
      {now + kScheduleWindowMs, true},
      {now + kScheduleWindowMs + 1, false},
      {-1, false},
      {INT64_MIN, false},
      {INT64_MAX, false},
  };
  for (const auto& [at, accepted] : cases) {
    r.at_ms = at;
    auto result = service.schedule(r);
    EXPECT_EQ(result.ok(), accepted) << at;
    if (!accepted && !result.ok()) {
      EXPECT_EQ(result.error(), ErrorCode::invalid_notification_time) << at;
    }
  }
}

TEST_F(ReminderServiceTest, ClockBeforeTheEpoch) {
  clock.now = std::nullopt;
  // Built by hand because request() dereferences clock.now.
  ReminderRequest r{"r1", "t", 5, std::nullopt};
  EXPECT_EQ(code_of(r), ErrorCode::invalid_clock);
}

TEST_F(ReminderServiceTest, InputIsCheckedInOrderBeforeTheStore) {
  // Id, time and target all start out wrong and the store is down as well. Mending one field at a
  // time shows which check comes next, with the title's XML last.
  store.unavailable = true;
  auto r = request("", "t");
  r.at_ms = 0;
  r.target = "bad";
  EXPECT_EQ(code_of(r), ErrorCode::invalid_notification);
  r.id = "r1";
  EXPECT_EQ(code_of(r), ErrorCode::invalid_notification_time);
  r.at_ms = *clock.now + 1;
  EXPECT_EQ(code_of(r), ErrorCode::invalid_notification_target);
  r.target = "item/a1";
  // XML 1.0 does not allow this control character, even escaped, so building the toast text fails.
  r.title = "\x01";
  EXPECT_EQ(code_of(r), ErrorCode::notification_xml_failed);
  EXPECT_EQ(store.loads, 0);
}

TEST_F(ReminderServiceTest, StoredEntryCarriesIdGroupXmlAndLaunch) {
  auto r = request("r1", "A & B");
  // The leading slashes are dropped before use: launch has the scheme plus item/a1, not four
  // slashes.
  r.target = "//item/a1";
  ASSERT_TRUE(service.schedule(r).ok());
  ASSERT_EQ(store.state.scheduled.size(), 1u);
  const ToastEntry& entry = store.state.scheduled[0];
  EXPECT_EQ(entry.id, reminder_toast_id("r1"));
  EXPECT_EQ(entry.group, "quoma-reminders");
  EXPECT_EQ(entry.remote_id, "r1");
  EXPECT_EQ(entry.at_ms, r.at_ms);
  // The title is stored as given; the ampersand needs escaping only in the xml.
  EXPECT_EQ(entry.title, "A & B");
  EXPECT_EQ(entry.launch, "corvane-quoma://item/a1");
  EXPECT_EQ(entry.xml, toast_xml("A & B", std::string("item/a1")));
  EXPECT_GT(changes, 0);
}

TEST_F(ReminderServiceTest, SchedulingTwiceReplaces) {
  ASSERT_TRUE(service.schedule(request("r1", "first")).ok());
  auto second = request("r1", "second");
  second.at_ms += 5000;
  ASSERT_TRUE(service.schedule(second).ok());
  // The second call reuses the id, so it replaces title and time instead of adding an entry.
  ASSERT_EQ(store.state.scheduled.size(), 1u);
  EXPECT_EQ(store.state.scheduled[0].title, "second");
  EXPECT_EQ(store.state.scheduled[0].at_ms, second.at_ms);
  auto pending = service.pending();
  ASSERT_TRUE(pending.ok());
  EXPECT_EQ(pending.value(), std::vector<std::string>{"r1"});
}

TEST_F(ReminderServiceTest, PendingListsOnlyThisGroupInOrder) {
  auto pending = service.pending();
  ASSERT_TRUE(pending.ok());
  EXPECT_TRUE(pending.value().empty());
  store.state.scheduled = {
      {reminder_toast_id("a"), "quoma-reminders", "a", 1, "", "", std::nullopt},
      {reminder_toast_id("x"), "other-group", "x", 1, "", "", std::nullopt},
      {reminder_toast_id("b"), "quoma-reminders", "b", 1, "", "", std::nullopt},
      {reminder_toast_id("a"), "quoma-reminders", "a", 2, "", "", std::nullopt},
  };
  pending = service.pending();
  ASSERT_TRUE(pending.ok());
  // Store order is kept and a repeated id is listed twice; only x, from the other group, is left
  // out.
  EXPECT_EQ(pending.value(), (std::vector<std::string>{"a", "b", "a"}));
}

TEST_F(ReminderServiceTest, CancelRemovesEveryMatchingIdOfAnyGroup) {
  store.state.scheduled = {
      {reminder_toast_id("a"), "quoma-reminders", "a", 1, "", "", std::nullopt},
      {reminder_toast_id("a"), "other-group", "zz", 1, "", "", std::nullopt},
      {reminder_toast_id("b"), "quoma-reminders", "b", 1, "", "", std::nullopt},
  };
  EXPECT_TRUE(service.cancel("a").ok());
  // Matching is by toast id alone: the second entry goes too, despite its other group and the
  // remote id zz.
  ASSERT_EQ(store.state.scheduled.size(), 1u);
  EXPECT_EQ(store.state.scheduled[0].remote_id, "b");

  const int saves = store.saves;
  EXPECT_TRUE(service.cancel("unknown").ok());
  // Nothing matched, so there is nothing to write.
  EXPECT_EQ(store.saves, saves);
  EXPECT_EQ(store.state.scheduled.size(), 1u);
}

TEST_F(ReminderServiceTest, StoreFaultsMapToTheirCodes) {
  store.unavailable = true;
  EXPECT_EQ(code_of(request()), ErrorCode::notification_service_unavailable);
  EXPECT_EQ(service.cancel("r1").error(), ErrorCode::notification_service_unavailable);
  EXPECT_EQ(service.pending().error(), ErrorCode::notification_service_unavailable);
  EXPECT_EQ(service.permission().error(), ErrorCode::notification_service_unavailable);
  // Clearing delivered toasts reports its own codes, even when the store is down.
  EXPECT_NE(service.clear_delivered().error(), ErrorCode::notification_service_unavailable);

  store.unavailable = false;
  store.unreadable = true;
  EXPECT_EQ(code_of(request()), ErrorCode::notification_read_failed);
  EXPECT_EQ(service.cancel("r1").error(), ErrorCode::notification_read_failed);
  EXPECT_EQ(service.pending().error(), ErrorCode::notification_read_failed);
  // Asking for permission does not need readable content, only a store that can be opened.
  EXPECT_TRUE(service.permission().ok());
}

TEST_F(ReminderServiceTest, WriteFailures) {
  store.fail_saves_after = 0;
  // There was no earlier toast to remove, so the failed save is reported as a failure to schedule.
  EXPECT_EQ(code_of(request("r1")), ErrorCode::notification_schedule_failed);
  EXPECT_TRUE(store.state.scheduled.empty());

  store.fail_saves_after = -1;
  ASSERT_TRUE(service.schedule(request("r1", "old")).ok());
  store.fail_saves_after = store.saves;
  EXPECT_EQ(service.cancel("r1").error(), ErrorCode::notification_cancel_failed);
  // Rescheduling removes the old toast first, so the failing save counts as a cancel failure and
  // the old toast stays.
  EXPECT_EQ(code_of(request("r1", "new")), ErrorCode::notification_cancel_failed);
  ASSERT_EQ(store.state.scheduled.size(), 1u);
  EXPECT_EQ(store.state.scheduled[0].title, "old");

  // The removal is written, the addition is not: the earlier toast is gone, no new one exists.
  store.fail_saves_after = store.saves + 1;
  EXPECT_EQ(code_of(request("r1", "new")), ErrorCode::notification_schedule_failed);
  EXPECT_TRUE(store.state.scheduled.empty());
}

TEST_F(ReminderServiceTest, PermissionFollowsTheNotificationServer) {
  notifier.server_presence = platform::ServerPresence::present;
  EXPECT_EQ(service.permission().value(), true);
  notifier.server_presence = platform::ServerPresence::absent;
  // No server on a working bus is an ordinary answer of false; only a missing bus is an error.
  EXPECT_EQ(service.permission().value(), false);
  notifier.server_presence = platform::ServerPresence::no_bus;
  EXPECT_EQ(service.permission().error(), ErrorCode::notification_service_unavailable);
}

TEST_F(ReminderServiceTest, ClearDeliveredClosesTheHistory) {
  store.state.delivered = {{{":1.7", 4}, std::nullopt},
                           {{":1.7", 9}, std::string("corvane-quoma://item/a")}};
  ASSERT_TRUE(service.clear_delivered().ok());
  ASSERT_EQ(notifier.closed.size(), 2u);
  EXPECT_EQ(notifier.closed[0].id, 4u);
  EXPECT_EQ(notifier.closed[1].id, 9u);
  EXPECT_TRUE(store.state.delivered.empty());
  // An empty history is a success as well.
  EXPECT_TRUE(service.clear_delivered().ok());
}

TEST_F(ReminderServiceTest, ClearDeliveredFailures) {
  notifier.server_presence = platform::ServerPresence::no_bus;
  EXPECT_EQ(service.clear_delivered().error(), ErrorCode::notification_history_unavailable);
  notifier.server_presence = platform::ServerPresence::present;

  store.state.delivered = {
      {{":1.7", 1}, std::nullopt}, {{":1.7", 2}, std::nullopt}, {{":1.7", 3}, std::nullopt}};
  // The first close succeeds and the second fails. Id 1 must leave the store even so, or a later
  // attempt would close it again.
  notifier.close_failures_after = 1;
  EXPECT_EQ(service.clear_delivered().error(), ErrorCode::notification_clear_failed);
  ASSERT_EQ(store.state.delivered.size(), 2u);  // the one closed before the failure is gone
  EXPECT_EQ(store.state.delivered[0].shown.id, 2u);

  notifier.close_failures_after = 1 << 30;
  // Now the closes work and the save fails, which gives the same code.
  store.fail_saves_after = store.saves;
  EXPECT_EQ(service.clear_delivered().error(), ErrorCode::notification_clear_failed);
}

TEST_F(ReminderServiceTest, CompletionsAreListedUntilDone) {
  store.state.completions = {{":1.7/3", "item/a1"}, {":1.7/4", "shared/w:1/item/b2"}};
  auto listed = service.completions();
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed.value().size(), 2u);
  EXPECT_EQ(listed.value()[1].id, ":1.7/4");
  EXPECT_EQ(listed.value()[1].target, "shared/w:1/item/b2");

  ASSERT_TRUE(service.completion_done(":1.7/3").ok());
  ASSERT_TRUE(service.completion_done(":1.7/3").ok()) << "done twice is still done";
  ASSERT_EQ(store.state.completions.size(), 1u);
  EXPECT_EQ(store.state.completions[0].id, ":1.7/4");

  store.fail_saves_after = store.saves;
  // A completion that cannot be removed shares its code with a failed cancel.
  EXPECT_EQ(service.completion_done(":1.7/4").error(), ErrorCode::notification_cancel_failed);
  store.unreadable = true;
  EXPECT_EQ(service.completions().error(), ErrorCode::notification_read_failed);
}

}  // namespace
}  // namespace quoma::reminders
