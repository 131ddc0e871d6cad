/*
 * Makes, lists, finds and revokes personal API keys. create_api_key returns the full key once and
 * stores its digest, and find_api_key hashes a presented key to reach the same row. A caller that
 * accepts a key then passes the found record to note_api_key_use, which decides from the record's
 * own last use whether to write. Rows become records through one shared reader, and the time
 * always comes from the caller.
 */
#include "api_keys.h"

#include <algorithm>

#include "clock.h"
#include "crypto.h"

namespace quoma::service {
namespace {

constexpr std::size_t kKeyBytes = 32;  // 256 random bits
constexpr std::size_t kIdBytes = 16;
// Four of these are the fixed prefix, so the owner sees eight of the key's 64 hex digits.
constexpr std::size_t kShownPrefixLength = 12;
constexpr std::size_t kLongestKey = 200;

// key_of_row reads these by position; keep both in the same order.
constexpr const char* kColumns =
    "id, user_id, workspace_id, name, key_prefix, scopes, created_at, last_used_at, expires_at";

std::optional<std::int64_t> optional_integer(const Statement& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  return row.integer(column);
}

ApiKey key_of_row(const Statement& row) {
  ApiKey key;
  key.id = row.text(0);
  key.user_id = row.text(1);
  key.workspace_id = row.text(2);
  key.name = row.text(3);
  key.key_prefix = row.text(4);
  const Json scopes = Json::parse(row.text(5), nullptr, false);
  // Scopes that are unreadable or no array leave the list empty, so such a key may not write.
  if (scopes.is_array()) {
    for (const auto& scope : scopes) {
      if (scope.is_string()) key.scopes.push_back(scope.get<std::string>());
    }
  }
  key.created_at = row.integer(6);
  key.last_used_at = optional_integer(row, 7);
  key.expires_at = optional_integer(row, 8);
  return key;
}

Json optional_instant(const std::optional<std::int64_t>& ms) {
  return ms ? Json(iso_from_ms(*ms)) : Json(nullptr);
}

}  // namespace

bool ApiKey::may_write() const {
  return std::find(scopes.begin(), scopes.end(), kWriteScope) != scopes.end();
}

Json api_key_json(const ApiKey& key) {
  return Json{{"id", key.id},
              {"name", key.name},
              {"keyPrefix", key.key_prefix},
              {"scopes", key.scopes},
              {"workspaceId", key.workspace_id},
              {"createdAt", iso_from_ms(key.created_at)},
              {"lastUsedAt", optional_instant(key.last_used_at)},
              {"expiresAt", optional_instant(key.expires_at)}};
}

CreatedApiKey create_api_key(Database& db, const NewApiKey& key, std::int64_t now_ms) {
  CreatedApiKey created;
  created.key = kApiKeyPrefix + random_hex(kKeyBytes);
  // Filled in the order ApiKey declares its fields; the empty value is last_used_at, as a new key
  // has no use yet.
  created.record = {random_hex(kIdBytes),
                    key.user_id,
                    key.workspace_id,
                    key.name,
                    created.key.substr(0, kShownPrefixLength),
                    key.scopes,
                    now_ms,
                    std::nullopt,
                    key.expires_at};
  // The ordinal is one more than the user's highest, or 1 for a first key. Listing by it keeps
  // keys made in the same millisecond in order, which created_at could not. The subquery is why
  // the user id is bound a second time, as parameter 10.
  auto insert = db.prepare(
      "INSERT INTO api_keys(id, user_id, workspace_id, name, key_prefix, key_hash, scopes, "
      "created_at, expires_at, ordinal) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "(SELECT COALESCE(MAX(ordinal), 0) + 1 FROM api_keys WHERE user_id = ?))");
  insert.bind(1, created.record.id)
      .bind(2, key.user_id)
      .bind(3, key.workspace_id)
      .bind(4, key.name)
      .bind(5, created.record.key_prefix)
      .bind(6, sha256_hex(created.key))
      .bind(7, compact_text(Json(key.scopes)))
      .bind(8, now_ms);
  if (key.expires_at) {
    insert.bind(9, *key.expires_at);
  } else {
    insert.bind(9, nullptr);
  }
  insert.bind(10, key.user_id).run();
  return created;
}

std::vector<ApiKey> api_keys_of(Database& db, const std::string& user_id) {
  auto query = db.prepare(std::string("SELECT ") + kColumns +
                          " FROM api_keys WHERE user_id = ? ORDER BY ordinal DESC");
  query.bind(1, user_id);
  std::vector<ApiKey> keys;
  while (query.step()) keys.push_back(key_of_row(query));
  return keys;
}

// Expired keys count too, until they are revoked.
std::int64_t api_key_count(Database& db, const std::string& user_id) {
  auto query = db.prepare("SELECT COUNT(*) FROM api_keys WHERE user_id = ?");
  query.bind(1, user_id);
  return query.step() ? query.integer(0) : 0;
}

bool revoke_api_key(Database& db, const std::string& user_id, const std::string& id) {
  // RETURNING yields a row only if one was deleted, which is what step reports. With the owner in
  // the condition, another user's key id deletes nothing and gives false.
  auto query = db.prepare("DELETE FROM api_keys WHERE user_id = ? AND id = ? RETURNING id");
  query.bind(1, user_id).bind(2, id);
  return query.step();
}

std::optional<ApiKey> find_api_key(Database& db, const std::string& key, std::int64_t now_ms) {
  // Rejects text that cannot be a key before hashing it. Searching backwards from position 0 can
  // match only at the start, so this is a "starts with" test; a real key has 68 characters.
  if (key.size() > kLongestKey || key.rfind(kApiKeyPrefix, 0) != 0) return std::nullopt;
  // The lookup is by digest, so the comparison never touches the key itself.
  auto query = db.prepare(std::string("SELECT ") + kColumns + " FROM api_keys WHERE key_hash = ?");
  query.bind(1, sha256_hex(key));
  if (!query.step()) return std::nullopt;
  ApiKey found = key_of_row(query);
  // A key is already expired in the millisecond its expiry names. The row stays, so the owner
  // still sees it in the list.
  if (found.expires_at && *found.expires_at <= now_ms) return std::nullopt;
  return found;
}

void note_api_key_use(Database& db, const ApiKey& key, std::int64_t now_ms) {
  // Spares a write on each request: after a use at 100,000 ms, one at 159,999 is skipped and one
  // at 160,000 is recorded.
  if (key.last_used_at && now_ms - *key.last_used_at < kKeyUseResolutionMs) return;
  db.prepare("UPDATE api_keys SET last_used_at = ? WHERE id = ?")
      .bind(1, now_ms)
      .bind(2, key.id)
      .run();
}

}  // namespace quoma::service
