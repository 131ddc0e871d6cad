#include "src/reminders/toast_scheduler.hpp"

#include <gtest/gtest.h>

#include "tests/unit/reminders/reminder_fakes.hpp"

namespace quoma::reminders {
namespace {

using testing::FakeClock;
using testing::FakeNotifier;
using testing::MemoryToastStore;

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
  ToastScheduler scheduler{store, notifier, [this] { return clock.now; }};
};

TEST_F(ToastSchedulerTest, DeliversDueEntriesOnceInTimeOrder) {
  const std::int64_t now = *clock.now;
  store.state.scheduled = {entry("late", now), entry("future", now + 1),
                           entry("early", now - 5000, std::string("corvane-quoma://item/a1"))};
  scheduler.deliver_due();
  ASSERT_EQ(notifier.shown.size(), 2u);
  EXPECT_EQ(notifier.shown[0].summary, "title early");
  EXPECT_TRUE(notifier.shown[0].default_action);
  EXPECT_EQ(notifier.shown[1].summary, "title late");
  EXPECT_FALSE(notifier.shown[1].default_action);
  ASSERT_EQ(store.state.scheduled.size(), 1u);
  EXPECT_EQ(store.state.scheduled[0].remote_id, "future");
  ASSERT_EQ(store.state.delivered.size(), 2u);
  EXPECT_EQ(store.state.delivered[0].shown.id, 1u);
  EXPECT_EQ(store.state.delivered[0].launch, "corvane-quoma://item/a1");

  scheduler.deliver_due();
  EXPECT_EQ(notifier.shown.size(), 2u);
  clock.now = now + 1;
  scheduler.deliver_due();
  EXPECT_EQ(notifier.shown.size(), 3u);
}

TEST_F(ToastSchedulerTest, NothingIsShownWhenTheScheduleCannotBeWritten) {
  store.state.scheduled = {entry("a", *clock.now)};
  store.fail_saves_after = 0;
  scheduler.deliver_due();
  EXPECT_TRUE(notifier.shown.empty());
  store.fail_saves_after = -1;
  store.unreadable = true;
  scheduler.deliver_due();
  EXPECT_TRUE(notifier.shown.empty());
}

TEST_F(ToastSchedulerTest, StartDeliversOverdueEntries) {
  store.state.scheduled = {entry("missed", *clock.now - 86400000)};
  scheduler.start();
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_TRUE(notifier.on_action && notifier.on_closed);
}

TEST_F(ToastSchedulerTest, ClickOpensTheLaunchOfOwnNotificationsOnly) {
  std::vector<std::string> launched;
  scheduler.set_launch_handler([&](const std::string& launch) { launched.push_back(launch); });
  store.state.delivered = {{{":1.7", 3}, std::string("corvane-quoma://item/a1")},
                           {{":1.7", 4}, std::nullopt}};
  scheduler.handle_action({":1.7", 3}, "default");
  scheduler.handle_action({":1.7", 3}, "other");
  scheduler.handle_action({":1.8", 3}, "default");  // another server's notification 3
  scheduler.handle_action({":1.7", 4}, "default");  // no target
  scheduler.handle_action({":1.7", 99}, "default");
  EXPECT_EQ(launched, std::vector<std::string>{"corvane-quoma://item/a1"});
}

TEST_F(ToastSchedulerTest, ClosedNotificationsLeaveTheHistory) {
  store.state.delivered = {{{":1.7", 3}, std::nullopt}, {{":1.7", 4}, std::nullopt}};
  scheduler.handle_closed({":1.7", 3});
  scheduler.handle_closed({":1.9", 4});
  ASSERT_EQ(store.state.delivered.size(), 1u);
  EXPECT_EQ(store.state.delivered[0].shown.id, 4u);
}

TEST_F(ToastSchedulerTest, ShowNowRecordsTheNotification) {
  EXPECT_TRUE(scheduler.show_now("Hello", "World"));
  ASSERT_EQ(notifier.shown.size(), 1u);
  EXPECT_EQ(notifier.shown[0].body, "World");
  EXPECT_FALSE(notifier.shown[0].default_action);
  EXPECT_EQ(store.state.delivered.size(), 1u);
  notifier.refuse_notify = true;
  EXPECT_FALSE(scheduler.show_now("Hello", ""));
  EXPECT_EQ(store.state.delivered.size(), 1u);
}

}  // namespace
}  // namespace quoma::reminders
