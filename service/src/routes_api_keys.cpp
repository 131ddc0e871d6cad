// The signed-in user's personal API keys: list, create, test and revoke.
#include "api_keys.h"
#include "http_support.h"
#include "routes.h"
#include "workspace_roles.h"
#include "workspace_route_support.h"
#include "workspaces.h"

namespace quoma::service {
namespace {

constexpr std::size_t kKeyCallBody = 16 * 1024;
constexpr std::size_t kLongestName = 200;  // bytes
constexpr std::int64_t kMostKeys = 50;
constexpr std::int64_t kLongestLifeDays = 3650;
// The product with a number of days needs 64 bits: the longest life is 3650 * 86,400,000 =
// 315,360,000,000 ms.
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// For "  ab " the first kept index is 2 and the last is 3, so 3 - 2 + 1 = 2 characters are taken.
// Text of nothing but whitespace gives an empty string.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The scopes asked for, read access always among them; nothing for an unknown scope.
std::optional<std::vector<std::string>> requested_scopes(const Json& body, Response& res) {
  const auto it = body.find("scopes");
  bool write = false;
  if (it != body.end() && !it->is_null()) {
    if (!it->is_array()) throw InvalidMember("scopes must be a list");
    for (const auto& scope : *it) {
      if (scope == kWriteScope) {
        write = true;
      } else if (scope != kReadScope) {
        send_error(res, 400, "invalid_scope",
                   std::string("scopes may hold only ") + kReadScope + " and " + kWriteScope);
        return std::nullopt;
      }
    }
  }
  // The list is built anew instead of copied from the body, so a scope named twice appears once
  // and read comes first.
  std::vector<std::string> scopes{kReadScope};
  if (write) scopes.emplace_back(kWriteScope);
  return scopes;
}

void list_keys(ServiceState& state, const Request&, Response& res, RequestSession& session) {
  Json keys = Json::array();
  for (const auto& key : api_keys_of(state.db, session.user.id)) keys.push_back(api_key_json(key));
  send_json(res, 200, Json{{"keys", keys}});
}

void create_key(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const auto body = json_body(req, res, kKeyCallBody);
  if (!body) return;
  // The length is measured after trimming and in bytes, so a name in a non-Latin script reaches
  // the limit with fewer than 200 characters.
  const std::string name = trimmed(member_text(*body, "name"));
  if (name.empty() || name.size() > kLongestName) {
    send_error(res, 400, "invalid_name", "a key needs a name of at most 200 bytes");
    return;
  }
  const std::string workspace_id =
      member_text(*body, "workspaceId", session.user.active_workspace_id);
  // A user without a role in the workspace gets 404 and not 403, so the answer does not tell
  // whether the workspace exists.
  if (!role_in(state.db, workspace_id, session.user.id)) {
    send_error(res, 404, "workspace_not_found", "no such workspace");
    return;
  }
  const auto scopes = requested_scopes(*body, res);
  // `requested_scopes` has already written the 400 into `res`.
  if (!scopes) return;
  // One clock reading serves both the expiry and the creation. A life of 30 days ends at `now` +
  // 2,592,000,000 ms; an absent or null member leaves the expiry empty.
  const std::int64_t now = state.clock.now_ms();
  std::optional<std::int64_t> expires_at;
  if (body->contains("expiresInDays") && !(*body)["expiresInDays"].is_null()) {
    const auto days = member_integer(*body, "expiresInDays", 0, 1, kLongestLifeDays);
    expires_at = now + days * kDayMs;
  }
  // An account with 49 keys gets its fiftieth; one that holds 50 is refused.
  if (api_key_count(state.db, session.user.id) >= kMostKeys) {
    send_error(res, 409, "key_limit", "the account holds the most keys it may",
               Json{{"maxKeys", kMostKeys}});
    return;
  }
  const CreatedApiKey created =
      create_api_key(state.db, {session.user.id, workspace_id, name, *scopes, expires_at}, now);
  // The answer carries the key itself: no cache may keep it.
  res.set_header("Cache-Control", "no-store");
  send_json(res, 200, Json{{"record", api_key_json(created.record)}, {"key", created.key}});
}

// Works without a session: the key in the body is what is being checked. The lock is held over
// both lookups, so the key and its workspace are read from one state of the database.
void test_key(ServiceState& state, const Request& req, Response& res) {
  const auto body = json_body(req, res, kKeyCallBody);
  if (!body) return;
  const std::string presented = trimmed(member_text(*body, "key"));
  auto lock = state.db.lock();
  const auto key = find_api_key(state.db, presented, state.clock.now_ms());
  const auto workspace =
      key ? workspace_of(state.db, key->workspace_id, key->user_id) : std::nullopt;
  // An unknown key and a key whose user no longer finds the workspace get the same answer. Past
  // this point `key` holds a value, since the workspace is looked up only when it does.
  if (!workspace) {
    send_json(res, 401, Json{{"ok", false}, {"error", "invalid_key"}});
    return;
  }
  send_json(res, 200,
            Json{{"ok", true},
                 {"workspaceId", workspace->id},
                 {"workspaceName", workspace->name},
                 {"scopes", key->scopes}});
}

void revoke_key(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  // The user's id goes along with the key's id, and a failed revocation is answered as a key that
  // does not exist.
  if (!revoke_api_key(state.db, session.user.id, path_param(req, 0))) {
    send_error(res, 404, "key_not_found", "no such key");
    return;
  }
  send_json(res, 200, Json{{"ok", true}});
}

}  // namespace

void register_api_key_routes(Router& server, ServiceState& state) {
  const std::string base = state.options.base_path + "/auth/api-keys";
  server.Get(base, workspace_read(state, list_keys));
  server.Post(base, workspace_write(state, create_key), kKeyCallBody);
  // Registered without the session wrappers of its neighbours, as `test_key` takes no session. The
  // handler keeps a reference to `state`, which must outlive the router.
  server.Post(
      base + "/test", [&state](const Request& req, Response& res) { test_key(state, req, res); },
      kKeyCallBody);
  // The group takes exactly one non-empty path segment, so a DELETE on the bare list path does not
  // match.
  server.Delete(base + "/([^/]+)", workspace_write(state, revoke_key));
}

}  // namespace quoma::service
