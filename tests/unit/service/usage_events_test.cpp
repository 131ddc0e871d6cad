// Usage batches: which bodies are taken, and that each event is stored once per channel and key.
#include "usage_events.h"

#include <gtest/gtest.h>

namespace quoma::service {
namespace {

// Keys are the prefix plus a running number, so two calls with the same prefix repeat each other's
// keys: events_of(4) holds the three of events_of(3) and adds k3.
Json events_of(int count, const std::string& prefix = "k") {
  Json events = Json::array();
  for (int n = 0; n < count; ++n) {
    events.push_back({{"event", "app.opened"}, {"idempotency_key", prefix + std::to_string(n)}});
  }
  return events;
}

struct BatchCase {
  const char* name;
  Json body;
  bool taken;
};

class UsageBatchTest : public ::testing::TestWithParam<BatchCase> {};

// usage_batch_error returns nothing for a good body, hence the negation.
TEST_P(UsageBatchTest, TakesOnlyListsOfAtMostFiftyNamedAndKeyedEvents) {
  EXPECT_EQ(!usage_batch_error(GetParam().body).has_value(), GetParam().taken) << GetParam().name;
}

// The list length is tested on both sides of its limit, 50 and 51. An empty list is fine, while a
// key of 201 characters is too long. One bad event is enough to refuse the body.
INSTANTIATE_TEST_SUITE_P(
    Bodies, UsageBatchTest,
    ::testing::Values(
        BatchCase{"empty list", Json{{"events", Json::array()}}, true},
        BatchCase{"fifty", Json{{"events", events_of(50)}}, true},
        BatchCase{"fifty-one", Json{{"events", events_of(51)}}, false},
        BatchCase{"no list", Json{{"events", "x"}}, false},
        BatchCase{"missing", Json::object(), false},
        BatchCase{"not an object", Json{{"events", Json::array({1})}}, false},
        BatchCase{"no key", Json{{"events", Json::array({{{"event", "a"}}})}}, false},
        BatchCase{"empty key",
                  Json{{"events", Json::array({{{"event", "a"}, {"idempotency_key", ""}}})}},
                  false},
        BatchCase{"long key",
                  Json{{"events", Json::array({{{"event", "a"},
                                                {"idempotency_key", std::string(201, 'k')}}})}},
                  false},
        BatchCase{"no name", Json{{"events", Json::array({{{"idempotency_key", "k"}}})}}, false}));

TEST(UsageEventsTest, StoresEachKeyOncePerChannelAndUser) {
  Database db(":memory:");
  EXPECT_EQ(store_usage_events(db, UsageChannel::kAccount, "u1", events_of(3), 1), 3);
  // The return value counts only newly stored events: k0 to k2 are already there, so k3 alone is
  // added.
  EXPECT_EQ(store_usage_events(db, UsageChannel::kAccount, "u1", events_of(4), 2), 1);
  // The keys k0 and k1 are stored again here, because the channel and user are part of what makes
  // an event unique.
  EXPECT_EQ(store_usage_events(db, UsageChannel::kAnonymous, "", events_of(2), 3), 2);
  // Three from the first batch and one from the second.
  EXPECT_EQ(stored_usage_events(db, UsageChannel::kAccount, "u1").size(), 4u);
  EXPECT_TRUE(stored_usage_events(db, UsageChannel::kAccount, "u2").empty());
  const auto anonymous = stored_usage_events(db, UsageChannel::kAnonymous, "");
  ASSERT_EQ(anonymous.size(), 2u);
  // Events come back with the first one stored in front.
  EXPECT_EQ(anonymous[0]["idempotency_key"], "k0");
}

}  // namespace
}  // namespace quoma::service
