// Sync push and pull with their version checks, and the change stream.
#include <charconv>

#include "feed_writes.h"
#include "http_support.h"
#include "routes.h"
#include "sync_feed.h"
#include "workspace_access.h"
#include "workspaces.h"

namespace quoma::service {
namespace {

// Serves the three sync endpoints: a client pushes changes, pulls pages of the feed from a cursor,
// and holds a stream open. Push and pull refuse an unsupported client before doing anything else,
// then take the database lock and resolve session and workspace scope under it. Pull compares
// workspace epochs as well, and tells a client to start over when its cursor belongs to another
// epoch. The stream needs only a session, and uses the lock just long enough to read it.
constexpr std::size_t kMaxPushBytes = 3670016;  // 3.5 MiB

// 426 unless the client speaks protocol 2 with a build at or above the minimum.
bool version_accepted(ServiceState& state, const Request& req, Response& res) {
  if (req.get_param_value("protocol") != "2" ||
      !state.min_build.accepts(req.get_param_value("build"))) {
    send_error(res, 426, "update_required", "this client version is no longer supported");
    return false;
  }
  return true;
}

// An empty text means 0, a first pull. The whole text must be one non-negative number: "12" gives
// 12, while "12x" fails because parsing stops early, "-1" fails the sign check, and a value beyond
// 64 bits fails through ec.
std::optional<std::int64_t> parse_cursor(const std::string& text) {
  if (text.empty()) return std::int64_t{0};
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// Reset when the client knows an epoch that is not the current one, or pulls from a cursor
// without knowing any (an older client). A first pull (since 0, epoch 0) is never reset.
bool needs_reset(const std::string& client_epoch, std::int64_t since,
                 const std::string& current_epoch) {
  // Both an empty epoch and "0" count as unknown, so an unknown epoch with since 40 is reset and
  // one with since 0 is not.
  const bool known = !client_epoch.empty() && client_epoch != "0";
  if (known) return client_epoch != current_epoch;
  return since > 0;
}

void push(ServiceState& state, const Request& req, Response& res) {
  if (!version_accepted(state, req, res)) return;
  // Checked before the lock, so an oversized push does not hold up other database work.
  if (req.body.size() > kMaxPushBytes) {
    send_error(res, 413, "payload_too_large", "a push may carry at most 3.5 MiB");
    return;
  }
  auto lock = state.db.lock();
  auto session = require_session(state, req, res);
  // The session comes first because the CSRF check needs it; both get res, and nothing more is
  // written here when they fail.
  if (!session || !check_csrf(*session, req, res, CsrfRule::kWhenPresented)) return;
  const auto scope = request_scope(state, *session, req, res);
  if (!scope) return;
  const auto body = json_body(req, res, kMaxPushBytes);
  if (!body) return;
  if (const auto fault = push_shape_error(*body)) {
    send_error(res, 400, "invalid_push", *fault);
    return;
  }
  const Json& changes = (*body)["changes"];
  const auto role = role_in(state.db, *scope, session->user.id);
  if (!role) {
    send_error(res, 403, "forbidden", "not a workspace of this account");
    return;
  }
  // The role read under this same lock is passed on, so it cannot go stale before the write.
  const FeedWrite write = write_to_feed(state, *scope, *role, session->user, changes);
  if (write.refusal) {
    refuse_access(state, *session, *scope, *write.refusal, res);
    return;
  }
  const PushResult& result = write.result;
  send_json(
      res, 200,
      Json{
          {"applied", result.applied}, {"cursor", result.cursor}, {"conflicts", result.conflicts}});
}

void pull(ServiceState& state, const Request& req, Response& res) {
  if (!version_accepted(state, req, res)) return;
  const auto since = parse_cursor(req.get_param_value("since"));
  if (!since) {
    send_error(res, 400, "invalid_cursor", "since must be a whole number");
    return;
  }
  auto lock = state.db.lock();
  auto session = require_session(state, req, res);
  if (!session) return;
  const auto scope = request_scope(state, *session, req, res);
  if (!scope) return;
  const std::string epoch = workspace_epoch(state.db, *scope);
  if (needs_reset(req.get_param_value("epoch"), *since, epoch)) {
    // Cursor 0 together with the current epoch lets the client pull again from the start: sent
    // back, that pair passes needs_reset.
    send_json(res, 200,
              Json{{"changes", Json::array()},
                   {"cursor", 0},
                   {"hasMore", false},
                   {"epoch", epoch},
                   {"reset", true}});
    return;
  }
  const PullPage page = pull_changes(state.db, *scope, *since);
  // The body is joined as text because changes_text is already serialised; it must be valid JSON
  // by itself.
  res.status = 200;
  res.set_content(R"({"changes":)" + page.changes_text + R"(,"cursor":)" +
                      std::to_string(page.cursor) + R"(,"hasMore":)" +
                      (page.has_more ? "true" : "false") + R"(,"epoch":)" + compact_text(epoch) +
                      "}",
                  "application/json");
}

void stream(ServiceState& state, const Request& req, Response& res) {
  std::string user_id;
  std::string session_key;
  {
    auto lock = state.db.lock();
    auto session = require_session(state, req, res);
    if (!session) return;
    user_id = session->user.id;
    session_key = session->session.token_hash;
  }
  auto channel = state.streams.open(user_id, session_key);
  if (!channel) {
    send_error(res, 503, "too_many_streams", "this session holds the most change streams it may");
    return;
  }
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_header("Content-Type", "text/event-stream");
  res.stream = std::move(channel);
  res.stream_idle_frame = kKeepAliveFrame;
  res.stream_idle_interval = kKeepAliveInterval;
}

}  // namespace

// The handlers keep a reference to state, which must therefore outlive the server.
void register_sync_routes(Router& server, ServiceState& state) {
  const std::string base = state.options.base_path;
  server.Post(
      base + "/v1/sync/push", [&state](const auto& req, auto& res) { push(state, req, res); },
      kMaxPushBytes);
  server.Get(base + "/v1/sync/pull",
             [&state](const auto& req, auto& res) { pull(state, req, res); });
  server.Get(base + "/v1/sync/stream",
             [&state](const auto& req, auto& res) { stream(state, req, res); });
}

}  // namespace quoma::service
