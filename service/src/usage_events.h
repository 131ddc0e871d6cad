// Usage events: the signed-in endpoint's and the anonymous events API's, each event stored once
// per idempotency key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "field_merge.h"

namespace quoma::service {

inline constexpr std::size_t kMaxUsageEventsPerBatch = 50;

enum class UsageChannel { kAccount, kAnonymous };

// Why a body {events: [...]} cannot be taken, or nothing when it can.
std::optional<std::string> usage_batch_error(const Json& body);

// Stores the events not seen before on the channel; answers how many were new.
std::int64_t store_usage_events(Database& db, UsageChannel channel, const std::string& user_id,
                                const Json& events, std::int64_t now_ms);

// The stored events of one user on the account channel, or of the anonymous channel, oldest
// first.
std::vector<Json> stored_usage_events(Database& db, UsageChannel channel,
                                      const std::string& user_id);

}  // namespace quoma::service
