/*
 * Checks, stores and reads back batches of usage events. A request body goes through
 * usage_batch_error first, and its events list then goes to store_usage_events, which relies on
 * those checks when it reads each event. Uniqueness rests on the table's conflict rule for channel
 * and idempotency key, so a batch sent again adds nothing.
 */
#include "usage_events.h"

namespace quoma::service {
namespace {

constexpr std::size_t kMaxKeyLength = 200;

const char* channel_name(UsageChannel channel) {
  return channel == UsageChannel::kAccount ? "account" : "anonymous";
}

}  // namespace

std::optional<std::string> usage_batch_error(const Json& body) {
  const auto events = body.find("events");
  // A body that is not an object also ends here, since find then returns end(). An empty list
  // passes.
  if (events == body.end() || !events->is_array()) return "events must be a list";
  // The message spells the limit out, so it must change together with kMaxUsageEventsPerBatch.
  if (events->size() > kMaxUsageEventsPerBatch) return "at most 50 events per request";
  for (const Json& event : *events) {
    if (!event.is_object()) return "every event must be an object";
    const auto key = event.find("idempotency_key");
    // The length is counted in bytes, and a key over the limit gets the same message as a missing
    // one.
    if (key == event.end() || !key->is_string() || key->get<std::string>().empty() ||
        key->get<std::string>().size() > kMaxKeyLength) {
      return "every event needs an idempotency_key";
    }
    const auto name = event.find("event");
    if (name == event.end() || !name->is_string() || name->get<std::string>().empty()) {
      return "every event needs a name";
    }
  }
  return std::nullopt;
}

std::int64_t store_usage_events(Database& db, UsageChannel channel, const std::string& user_id,
                                const Json& events, std::int64_t now_ms) {
  // One transaction covers the batch, so a failure midway stores none of it.
  Transaction transaction(db);
  std::int64_t accepted = 0;
  for (const Json& event : events) {
    // A key repeated inside the batch conflicts too: keys a, b, a on an empty table answer 2. The
    // same key on the other channel is a separate event.
    auto insert = db.prepare(
        "INSERT INTO usage_events (channel, user_id, idempotency_key, body, received_at)"
        " VALUES (?, ?, ?, ?, ?) ON CONFLICT (channel, idempotency_key) DO NOTHING RETURNING id");
    insert.bind(1, std::string(channel_name(channel)));
    // An event without a user is stored with a null user_id rather than an empty text.
    if (user_id.empty()) {
      insert.bind(2, nullptr);
    } else {
      insert.bind(2, user_id);
    }
    insert.bind(3, event["idempotency_key"].get<std::string>())
        .bind(4, event.dump())
        .bind(5, now_ms);
    // A row comes back only when the event was new.
    if (insert.step()) ++accepted;
  }
  transaction.commit();
  return accepted;
}

std::vector<Json> stored_usage_events(Database& db, UsageChannel channel,
                                      const std::string& user_id) {
  // The account query has a second placeholder, so the choice here and the second bind below must
  // test the same condition.
  auto query =
      db.prepare(channel == UsageChannel::kAccount
                     ? "SELECT body FROM usage_events WHERE channel = ? AND user_id = ? ORDER BY id"
                     : "SELECT body FROM usage_events WHERE channel = ? ORDER BY id");
  query.bind(1, std::string(channel_name(channel)));
  if (channel == UsageChannel::kAccount) query.bind(2, user_id);
  std::vector<Json> events;
  while (query.step()) events.push_back(Json::parse(query.text(0)));
  return events;
}

}  // namespace quoma::service
