// The tool endpoint for assistants: the Model Context Protocol's Streamable HTTP transport, each
// POST carrying one JSON-RPC message and answered with JSON. A personal API key authorises it
// ("Authorization: Bearer <key>"); the calls act in the key's workspace with its owner's role.
#include <memory>

#include "api_keys.h"
#include "http_support.h"
#include "key_rate_limits.h"
#include "mcp_protocol.h"
#include "routes.h"
#include "workspace_roles.h"

namespace quoma::service {
namespace {

// Answers one JSON-RPC message per POST on behalf of an API key. A request passes the protocol
// version, the body size, the key with its user and role, and the rate limit before its body is
// parsed and handed to answer_message. The per-key request counts live in one KeyRateLimits that
// outlasts the single request. GET and DELETE on the same path are refused.
constexpr std::size_t kMostRequestBytes = 64 * 1024;
constexpr std::size_t kMostAnswerBytes = 1024 * 1024;
constexpr std::int64_t kRequestsPerMinute = 120;
// Both codes lie in the range from -32000 to -32099 that JSON-RPC leaves to servers.
constexpr int kRefused = -32001;
constexpr int kTooLarge = -32002;

void send_rpc(Response& res, int status, const Json& message) {
  res.status = status;
  res.set_content(compact_text(message), "application/json");
}

// The id is null because the refusals come before the message is parsed.
void refuse(Response& res, int status, const std::string& message) {
  send_rpc(res, status, rpc_error(nullptr, kRefused, message));
}

// Gives an empty key when the header is missing, has another scheme or ends after the 7 characters
// of "Bearer "; "Bearer abc" gives "abc". The scheme is compared case-sensitively.
std::string bearer_key(const Request& req) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kScheme = "Bearer ";
  if (header.size() <= kScheme.size() || header.compare(0, kScheme.size(), kScheme) != 0) return {};
  return header.substr(kScheme.size());
}

void answer(ServiceState& state, KeyRateLimits& limits, const Request& req, Response& res) {
  const std::string version = req.get_header_value("MCP-Protocol-Version");
  // A client that sends no version header is let through.
  if (!version.empty() && !is_supported_protocol_version(version)) {
    refuse(res, 400, "unsupported protocol version: " + version);
    return;
  }
  if (req.body.size() > kMostRequestBytes) {
    send_rpc(res, 413, rpc_error(nullptr, kTooLarge, "a message may have at most 64 KiB"));
    return;
  }
  auto lock = state.db.lock();
  const std::int64_t now = state.clock.now_ms();
  // A key whose user is gone or no longer has a role in the workspace gets the same 401 as an
  // unknown key.
  const auto key = find_api_key(state.db, bearer_key(req), now);
  const auto user = key ? state.accounts.user_by_id(key->user_id) : std::nullopt;
  const auto role = key ? role_in(state.db, key->workspace_id, key->user_id) : std::nullopt;
  if (!key || !user || !role) {
    res.set_header("WWW-Authenticate", "Bearer");
    refuse(res, 401, "a valid API key is required (Authorization: Bearer <key>)");
    return;
  }
  // Counted by key id, so it has to follow the lookup; a request refused here is not noted as a
  // use of the key.
  if (!limits.admit(key->id, now)) {
    res.set_header("Retry-After", "60");
    refuse(res, 429, "this key made too many requests; try again in a minute");
    return;
  }
  note_api_key_use(state.db, *key, now);
  // With exceptions switched off, broken JSON comes back as a discarded value.
  const Json message = Json::parse(req.body, nullptr, false);
  if (message.is_discarded()) {
    send_rpc(res, 400, rpc_error(nullptr, kParseError, "the body is not JSON"));
    return;
  }
  if (message.is_array()) {
    send_rpc(res, 400, rpc_error(nullptr, kInvalidRequest, "send one message per request"));
    return;
  }
  const auto reply = answer_message(state, ToolCaller{*key, *user, *role}, message);
  // No reply is due, as for a JSON-RPC notification, so the answer is 202 without a body.
  if (!reply) {
    res.status = 202;
    return;
  }
  std::string text = compact_text(*reply);
  if (text.size() > kMostAnswerBytes) {
    // Keeps the id of the message, so the client can match the error to its call.
    text = compact_text(rpc_error(message.value("id", Json(nullptr)), kTooLarge,
                                  "the result is too large; ask for fewer tasks"));
  }
  res.status = 200;
  res.set_content(text, "application/json");
}

void no_stream(const Request&, Response& res) {
  res.set_header("Allow", "POST");
  refuse(res, 405, "this endpoint answers POST only; it opens no event stream");
}

}  // namespace

void register_mcp_routes(Router& server, ServiceState& state) {
  const std::string path = state.options.base_path + "/mcp";
  // The handler holds a shared pointer to the limits, which keeps the counts alive after this
  // function returns.
  auto limits = std::make_shared<KeyRateLimits>(kRequestsPerMinute);
  server.Post(
      path,
      [&state, limits](const Request& req, Response& res) { answer(state, *limits, req, res); },
      kMostRequestBytes);
  server.Get(path, no_stream);
  server.Delete(path, no_stream);
}

}  // namespace quoma::service
