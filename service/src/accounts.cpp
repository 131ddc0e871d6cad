/*
 * Keeps users, sign-in codes and sessions in the database and reads the time from the injected
 * clock. Sign-in runs through issue_code, check_code and consume_code, and the caller must make
 * that last call itself, since a check leaves the code in place. create_session then hands out a
 * token in clear and stores its digest, by which session_for_token finds the row again on later
 * requests. Both user lookups share one column list and one row reader, and the setters each
 * update a single row by user id.
 */
#include "accounts.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "crypto.h"
#include "workspaces.h"

namespace quoma::service {
namespace {

// Values at or above the limit are drawn again: 2^32 is 4,294,967,296, so a plain remainder would
// give codes up to 967295 one more chance than the rest (4295 against 4294).
std::string six_digit_code() {
  // Rejection sampling keeps every code equally likely.
  constexpr std::uint32_t kLimit = 4294000000U;  // a multiple of 1,000,000
  std::uint32_t value = 0;
  do {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) {
      throw std::runtime_error("random generator failed");
    }
  } while (value >= kLimit);
  // Leading zeros are put back: a value of 1234000042 leaves 42, which becomes "000042".
  std::string code = std::to_string(value % 1000000U);
  return std::string(6 - code.size(), '0') + code;
}

std::optional<std::string> optional_text(const Statement& query, int column) {
  if (query.is_null(column)) return std::nullopt;
  return query.text(column);
}

// read_user takes these by position, so a change of order here needs the same change there. The
// avatar is selected only as a flag, which keeps its bytes out of each user lookup.
const char* kUserColumns =
    "id, email, display_name, gender, avatar_version, avatar IS NOT NULL, work_mount_ids, "
    "favorites, time_zone, active_workspace_id";

std::optional<User> read_user(Statement& query) {
  if (!query.step()) return std::nullopt;
  User user;
  user.id = query.text(0);
  user.email = query.text(1);
  user.display_name = optional_text(query, 2);
  user.gender = optional_text(query, 3);
  user.avatar_version = query.integer(4);
  user.has_avatar = query.integer(5) != 0;
  user.work_mount_ids = Json::parse(query.text(6), nullptr, false);
  user.favorites = Json::parse(query.text(7), nullptr, false);
  // With exceptions off, unreadable JSON parses to a discarded value, which is no array either.
  // Both cases end as an empty list, so callers can rely on arrays.
  if (!user.work_mount_ids.is_array()) user.work_mount_ids = Json::array();
  if (!user.favorites.is_array()) user.favorites = Json::array();
  user.time_zone = optional_text(query, 8);
  // A null column stands for the personal workspace, whose id is derived from the user's.
  user.active_workspace_id = query.is_null(9) ? personal_workspace_id(user.id) : query.text(9);
  return user;
}

}  // namespace

Accounts::Accounts(Database& db, const Clock& clock, std::string code_key)
    : db_(db), clock_(clock), code_key_(std::move(code_key)) {
  // Earlier versions kept the key in the database, where a copy of the file carries it along.
  db_.exec("DELETE FROM service_secrets WHERE name = 'sign-in-code-key'");
}

std::string Accounts::code_digest(const std::string& email, const std::string& code) const {
  return hmac_sha256_hex(code_key_, email + "\n" + code);
}

// The upsert keeps one row for an address, so a new code also restarts the ten minutes (600,000
// ms) and the earlier code stops matching.
std::string Accounts::issue_code(const std::string& email) {
  const std::string code = six_digit_code();
  db_.prepare(
         "INSERT INTO sign_in_codes(email, code_hash, expires_at) VALUES(?, ?, ?) "
         "ON CONFLICT(email) DO UPDATE SET code_hash = excluded.code_hash, "
         "expires_at = excluded.expires_at")
      .bind(1, email)
      .bind(2, code_digest(email, code))
      .bind(3, clock_.now_ms() + kCodeLifetimeMs)
      .run();
  return code;
}

// An unknown address, an expired code and a wrong code all give kRejected, so the caller cannot
// tell them apart. A code whose expiry equals the present millisecond is already expired.
CodeCheck Accounts::check_code(const std::string& email, const std::string& code) {
  auto query = db_.prepare("SELECT code_hash, expires_at FROM sign_in_codes WHERE email = ?");
  query.bind(1, email);
  if (!query.step()) return CodeCheck::kRejected;
  const bool live = query.integer(1) > clock_.now_ms();
  const bool matches = secrets_equal(query.text(0), code_digest(email, code));
  return live && matches ? CodeCheck::kAccepted : CodeCheck::kRejected;
}

// To be called once a code has been accepted; until then the same code passes again as long as it
// lives. Without a stored code this deletes nothing.
void Accounts::consume_code(const std::string& email) {
  db_.prepare("DELETE FROM sign_in_codes WHERE email = ?").bind(1, email).run();
}

std::optional<User> Accounts::user_by_email(const std::string& email) {
  auto query = db_.prepare(std::string("SELECT ") + kUserColumns + " FROM users WHERE email = ?");
  query.bind(1, email);
  return read_user(query);
}

std::optional<User> Accounts::user_by_id(const std::string& id) {
  auto query = db_.prepare(std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ?");
  query.bind(1, id);
  return read_user(query);
}

User Accounts::create_user(const NewUser& user) {
  const std::string id = "usr_" + random_hex(12);
  const std::int64_t now = clock_.now_ms();
  // The user and the personal workspace are committed together, so that no user is left without
  // one.
  Transaction transaction(db_);
  auto insert = db_.prepare(
      "INSERT INTO users(id, email, consent_version, country, birth_date, created_at) "
      "VALUES(?, ?, ?, ?, ?, ?)");
  insert.bind(1, id).bind(2, user.email).bind(3, user.consent_version);
  insert.bind(4, user.country);
  insert.bind(5, user.birth_date);
  insert.bind(6, now).run();
  create_personal_workspace(db_, id, now);
  transaction.commit();
  // Read back after the commit so that the result carries the columns the insert leaves to the
  // table's defaults.
  return *user_by_id(id);
}

// The returned Session is the one place the new token exists in clear, so it must reach the client
// from here. Its csrf_generation stays at the member's default of 0 while the insert leaves that
// column to the table; the two must agree, or csrf_token would give another value on the next
// request.
Session Accounts::create_session(const std::string& user_id, const std::string& kind) {
  Session session;
  session.token = kSessionTokenPrefix + random_hex(32);
  session.token_hash = sha256_hex(session.token);
  session.user_id = user_id;
  session.kind = kind;
  const std::int64_t now = clock_.now_ms();
  session.expires_at = now + kSessionLifetimeMs;
  db_.prepare(
         "INSERT INTO sessions(token_hash, user_id, kind, expires_at, created_at) "
         "VALUES(?, ?, ?, ?, ?)")
      .bind(1, session.token_hash)
      .bind(2, user_id)
      .bind(3, kind)
      .bind(4, session.expires_at)
      .bind(5, now)
      .run();
  return session;
}

std::optional<Session> Accounts::session_for_token(const std::string& token) {
  // A token made here has 69 characters, the five of the prefix and 64 hex digits, so the bound
  // only spares hashing long junk.
  if (token.empty() || token.size() > 200) return std::nullopt;
  // The lookup is by digest, so the comparison never touches the token itself.
  const std::string hash = sha256_hex(token);
  auto query = db_.prepare(
      "SELECT user_id, kind, csrf_generation, expires_at FROM sessions WHERE token_hash = ?");
  query.bind(1, hash);
  if (!query.step()) return std::nullopt;
  // The values follow the order in which Session declares its fields.
  Session session{token, hash, query.text(0), query.text(1), query.integer(2), query.integer(3)};
  // An expired row is only ignored here, not deleted.
  if (session.expires_at <= clock_.now_ms()) return std::nullopt;
  return session;
}

void Accounts::revoke_session(const Session& session) {
  db_.prepare("DELETE FROM sessions WHERE token_hash = ?").bind(1, session.token_hash).run();
}

// Changes the CSRF token of every session the user has, while the sessions themselves stay valid.
// A Session loaded earlier still holds the old generation and must be loaded again before
// csrf_token is asked for the new value.
void Accounts::rotate_csrf(const std::string& user_id) {
  db_.prepare("UPDATE sessions SET csrf_generation = csrf_generation + 1 WHERE user_id = ?")
      .bind(1, user_id)
      .run();
}

// Needs the token in clear as the key, so it works only on a Session from create_session or
// session_for_token.
std::string Accounts::csrf_token(const Session& session) {
  return hmac_sha256_hex(session.token, "csrf:" + std::to_string(session.csrf_generation));
}

void Accounts::set_display_name(const std::string& user_id,
                                const std::optional<std::string>& name) {
  auto update = db_.prepare("UPDATE users SET display_name = ? WHERE id = ?");
  update.bind(1, name);
  update.bind(2, user_id).run();
}

void Accounts::set_gender(const std::string& user_id, const std::optional<std::string>& gender) {
  auto update = db_.prepare("UPDATE users SET gender = ? WHERE id = ?");
  update.bind(1, gender);
  update.bind(2, user_id).run();
}

// The version goes up here and in clear_avatar and is not reset by either, so a number once used
// does not come back for a different picture.
void Accounts::set_avatar(const std::string& user_id, const std::string& bytes,
                          const std::string& content_type) {
  db_.prepare(
         "UPDATE users SET avatar = ?, avatar_type = ?, avatar_version = avatar_version + 1 "
         "WHERE id = ?")
      .bind(1, Blob{bytes})
      .bind(2, content_type)
      .bind(3, user_id)
      .run();
}

void Accounts::clear_avatar(const std::string& user_id) {
  db_.prepare(
         "UPDATE users SET avatar = NULL, avatar_type = NULL, avatar_version = avatar_version + "
         "1 WHERE id = ?")
      .bind(1, user_id)
      .run();
}

std::optional<std::pair<std::string, std::string>> Accounts::avatar(const std::string& user_id) {
  auto query =
      db_.prepare("SELECT avatar, avatar_type FROM users WHERE id = ? AND avatar IS NOT NULL");
  query.bind(1, user_id);
  if (!query.step()) return std::nullopt;
  return std::make_pair(query.text(0), query.text(1));
}

void Accounts::set_work_mounts(const std::string& user_id, const Json& ids) {
  db_.prepare("UPDATE users SET work_mount_ids = ? WHERE id = ?")
      .bind(1, compact_text(ids))
      .bind(2, user_id)
      .run();
}

void Accounts::set_favorites(const std::string& user_id, const Json& favorites) {
  db_.prepare("UPDATE users SET favorites = ? WHERE id = ?")
      .bind(1, compact_text(favorites))
      .bind(2, user_id)
      .run();
}

void Accounts::set_time_zone(const std::string& user_id, const std::string& zone) {
  db_.prepare("UPDATE users SET time_zone = ? WHERE id = ?").bind(1, zone).bind(2, user_id).run();
}

// Shares its key with code_digest, so messages should have a form of their own that cannot equal
// an address, a newline and a code.
std::string Accounts::keyed_digest(const std::string& message) const {
  return hmac_sha256_hex(code_key_, message);
}

}  // namespace quoma::service
