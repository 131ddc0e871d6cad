/*
 * Names, signs and stores objects. A target is hashed into a key that cannot be turned back, so
 * remember_upload records which target a key stands for and upload_target finds it again when the
 * bytes are to be stored. The signer works apart from the database and holds nothing but its
 * secret key.
 */
#include "object_storage.h"

#include "crypto.h"

namespace quoma::service {

// The same target gives the same key each time, so a second upload for it replaces the first. Kind
// and variant go in unhashed, as in "assets/", 24 digits, "/", 32 digits, "/thumb".
std::string object_key(const ObjectTarget& target) {
  return target.kind + "/" + sha256_hex(target.workspace_id).substr(0, 24) + "/" +
         sha256_hex(target.record_id).substr(0, 32) + "/" + target.variant;
}

// URLs signed under this random key fail in any signer that holds another key, so instances that
// share URLs need the constructor that takes one.
ObjectSigner::ObjectSigner() : key_(random_hex(32)) {}

// The line breaks keep neighbouring fields apart: without them, expiry 12 with size 34 would sign
// the same text as 123 with 4. Changing this layout invalidates URLs already handed out.
std::string ObjectSigner::signature_of(const SignedRequest& request) const {
  return hmac_sha256_hex(key_, request.method + "\n" + request.key + "\n" +
                                   std::to_string(request.expires_at) + "\n" +
                                   std::to_string(request.max_size));
}

// The size is signed for every method but written out only for PUT, so whoever checks a GET must
// rebuild the request with the same max_size it was signed with.
std::string ObjectSigner::query_for(const SignedRequest& request) const {
  std::string query = "expires=" + std::to_string(request.expires_at);
  if (request.method == "PUT") query += "&max=" + std::to_string(request.max_size);
  return query + "&sig=" + signature_of(request);
}

// Compares signatures only; whether expires_at has passed is for the caller to check.
bool ObjectSigner::valid(const SignedRequest& request, const std::string& signature) const {
  return secrets_equal(signature_of(request), signature);
}

void remember_upload(Database& db, const std::string& key, const ObjectTarget& target,
                     std::int64_t now_ms) {
  // Old entries are cleared on each new one. With a lifetime of 900000 ms and a clock at 1000000,
  // rows prepared before 100000 go, and one at exactly 100000 stays.
  db.prepare("DELETE FROM pending_uploads WHERE prepared_at < ?")
      .bind(1, now_ms - kUrlLifetimeMs)
      .run();
  // A repeated preparation only renews the time, which is enough while the key comes from
  // object_key, since the target columns are then the same.
  db.prepare(
        "INSERT INTO pending_uploads(key, workspace_id, kind, record_id, variant, prepared_at) "
        "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(key) DO UPDATE SET prepared_at = "
        "excluded.prepared_at")
      .bind(1, key)
      .bind(2, target.workspace_id)
      .bind(3, target.kind)
      .bind(4, target.record_id)
      .bind(5, target.variant)
      .bind(6, now_ms)
      .run();
}

std::optional<ObjectTarget> upload_target(Database& db, const std::string& key) {
  auto query = db.prepare(
      "SELECT workspace_id, kind, record_id, variant FROM pending_uploads WHERE key = ?");
  query.bind(1, key);
  if (!query.step()) return std::nullopt;
  return ObjectTarget{query.text(0), query.text(1), query.text(2), query.text(3)};
}

void store_object(Database& db, const std::string& key, const ObjectTarget& target,
                  const std::string& content_type, const std::string& bytes, std::int64_t now_ms) {
  // Content type, size, bytes and time are replaced in one statement, so a reader never meets the
  // size of one upload with the bytes of another.
  db.prepare(
        "INSERT INTO objects(key, workspace_id, kind, record_id, variant, content_type, size, "
        "bytes, stored_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(key) DO UPDATE SET "
        "content_type = excluded.content_type, size = excluded.size, bytes = excluded.bytes, "
        "stored_at = excluded.stored_at")
      .bind(1, key)
      .bind(2, target.workspace_id)
      .bind(3, target.kind)
      .bind(4, target.record_id)
      .bind(5, target.variant)
      .bind(6, content_type)
      .bind(7, static_cast<std::int64_t>(bytes.size()))
      .bind(8, Blob{bytes})
      .bind(9, now_ms)
      .run();
}

std::optional<StoredObject> read_object(Database& db, const std::string& key) {
  auto query = db.prepare("SELECT content_type, bytes FROM objects WHERE key = ?");
  query.bind(1, key);
  if (!query.step()) return std::nullopt;
  return StoredObject{query.text(0), query.text(1)};
}

bool object_exists(Database& db, const std::string& key) {
  // Selects a constant so that the check does not fetch the stored bytes.
  auto query = db.prepare("SELECT 1 FROM objects WHERE key = ?");
  query.bind(1, key);
  return query.step();
}

}  // namespace quoma::service
