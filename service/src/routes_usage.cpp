// Usage statistics: POST /v1/usage for signed-in account records and the anonymous events API.
#include "http_support.h"
#include "routes.h"
#include "usage_events.h"

namespace quoma::service {
namespace {

constexpr std::size_t kMaxUsageBody = 256 * 1024;

// The batch of a request body, or nothing (an error answer has then been set).
std::optional<Json> usage_batch(const Request& req, Response& res) {
  auto body = json_body(req, res, kMaxUsageBody);
  if (!body) return std::nullopt;
  if (const auto error = usage_batch_error(*body)) {
    send_error(res, 400, "invalid_request", *error);
    return std::nullopt;
  }
  return body;
}

}  // namespace

void register_usage_routes(Router& server, ServiceState& state) {
  server.Post(
      state.options.base_path + "/v1/usage",
      [&state](const Request& req, Response& res) {
        auto lock = state.db.lock();
        const auto session = require_session(state, req, res);
        if (!session || !check_csrf(*session, req, res, CsrfRule::kWhenPresented)) return;
        const auto body = usage_batch(req, res);
        if (!body) return;
        const std::int64_t accepted =
            store_usage_events(state.db, UsageChannel::kAccount, session->user.id,
                               (*body)["events"], state.clock.now_ms());
        send_json(res, 200, Json{{"accepted", accepted}});
      },
      kMaxUsageBody);

  // The events API takes no credentials: it lives at the origin, beside any base path.
  server.Post(
      "/api/v1/events/batch",
      [&state](const Request& req, Response& res) {
        const auto body = usage_batch(req, res);
        if (!body) return;
        auto lock = state.db.lock();
        const std::int64_t accepted = store_usage_events(state.db, UsageChannel::kAnonymous, "",
                                                         (*body)["events"], state.clock.now_ms());
        send_json(res, 200, Json{{"accepted", accepted}});
      },
      kMaxUsageBody);
}

}  // namespace quoma::service
