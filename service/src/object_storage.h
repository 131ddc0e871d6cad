// Object storage behind pre-signed URLs: bytes of attachments and assets, stored in the service's
// database (shared by every instance) and reached on the objects port only through URLs signed
// with a key that lives in memory (see code_key.h for where it comes from).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "clock.h"
#include "database.h"

namespace quoma::service {

inline constexpr std::int64_t kUrlLifetimeMs = 15LL * 60 * 1000;
inline constexpr std::int64_t kMaxObjectBytes = 536870912;

struct ObjectTarget {
  std::string workspace_id;
  std::string kind;  // "attachments" or "assets"
  std::string record_id;
  std::string variant;  // "full" or "thumb"
};

// The storage key of a target: only lowercase hex digits and slashes, so it travels in a URL
// path unchanged.
std::string object_key(const ObjectTarget& target);

struct SignedRequest {
  std::string method;
  std::string key;
  std::int64_t expires_at = 0;
  std::int64_t max_size = 0;  // PUT only; 0 for GET
};

class ObjectSigner {
 public:
  // A key made for this process alone.
  ObjectSigner();
  explicit ObjectSigner(std::string key) : key_(std::move(key)) {}
  // The query part (without "?") of a URL that allows `request` until it expires.
  std::string query_for(const SignedRequest& request) const;
  bool valid(const SignedRequest& request, const std::string& signature) const;

 private:
  std::string signature_of(const SignedRequest& request) const;
  std::string key_;
};

struct StoredObject {
  std::string content_type;
  std::string bytes;
};

// Remembers what a PUT to the key stores, for as long as its URL lives.
void remember_upload(Database& db, const std::string& key, const ObjectTarget& target,
                     std::int64_t now_ms);
// What the PUT to the key stores, when an upload was prepared for it.
std::optional<ObjectTarget> upload_target(Database& db, const std::string& key);

void store_object(Database& db, const std::string& key, const ObjectTarget& target,
                  const std::string& content_type, const std::string& bytes, std::int64_t now_ms);
std::optional<StoredObject> read_object(Database& db, const std::string& key);
bool object_exists(Database& db, const std::string& key);

}  // namespace quoma::service
