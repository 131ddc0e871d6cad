// Personal API keys: each lets an outside assistant act for its owner in one workspace. A key is a
// fixed prefix and 256 random bits, shown once when made; the database keeps only its SHA-256
// digest and the first characters, so that the owner can tell the keys apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "field_merge.h"

namespace quoma::service {

inline constexpr const char* kApiKeyPrefix = "cvq_";
inline constexpr const char* kReadScope = "quoma.tasks.read";
inline constexpr const char* kWriteScope = "quoma.tasks.write";
// A key's last use is written at most this often.
inline constexpr std::int64_t kKeyUseResolutionMs = 60LL * 1000;

struct ApiKey {
  std::string id;
  std::string user_id;
  std::string workspace_id;
  std::string name;
  std::string key_prefix;
  std::vector<std::string> scopes;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> last_used_at;
  std::optional<std::int64_t> expires_at;

  bool may_write() const;
};

// The record as the owner's list shows it.
Json api_key_json(const ApiKey& key);

struct NewApiKey {
  std::string user_id;
  std::string workspace_id;
  std::string name;
  std::vector<std::string> scopes;
  std::optional<std::int64_t> expires_at;
};

struct CreatedApiKey {
  ApiKey record;
  std::string key;  // for the answer only; never stored
};

CreatedApiKey create_api_key(Database& db, const NewApiKey& key, std::int64_t now_ms);
// The user's keys, newest first.
std::vector<ApiKey> api_keys_of(Database& db, const std::string& user_id);
std::int64_t api_key_count(Database& db, const std::string& user_id);
// False when the user has no key with this id.
bool revoke_api_key(Database& db, const std::string& user_id, const std::string& id);
// The live (known, not expired) key a presented text stands for.
std::optional<ApiKey> find_api_key(Database& db, const std::string& key, std::int64_t now_ms);
// Records a use of the key, unless one was recorded less than a minute ago.
void note_api_key_use(Database& db, const ApiKey& key, std::int64_t now_ms);

}  // namespace quoma::service
