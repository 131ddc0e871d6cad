// Users, sign-in codes, sessions and the per-user preferences. Session tokens are kept only as
// SHA-256 digests and codes only as HMAC-SHA-256 digests under a key kept outside the database
// (six digits are too few for a plain digest, or for one whose key sits beside it: a copied
// database would give them back at once); a session's CSRF token is derived from its token, so
// no secret is ever stored in clear.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "database.h"
#include "field_merge.h"

namespace quoma::service {

inline constexpr const char* kSessionTokenPrefix = "qms1_";
inline constexpr const char* kSessionCookie = "quoma_session";
inline constexpr std::int64_t kSessionLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
inline constexpr std::int64_t kCodeLifetimeMs = 10LL * 60 * 1000;

struct User {
  std::string id;
  std::string email;
  std::optional<std::string> display_name;
  std::optional<std::string> gender;
  std::int64_t avatar_version = 0;
  bool has_avatar = false;
  Json work_mount_ids = Json::array();
  Json favorites = Json::array();
  std::optional<std::string> time_zone;
  std::string active_workspace_id;
};

struct Session {
  std::string token;  // the presented token, never stored
  std::string token_hash;
  std::string user_id;
  std::string kind;  // "cookie" or "native"
  std::int64_t csrf_generation = 0;
  std::int64_t expires_at = 0;
};

struct NewUser {
  std::string email;
  std::string consent_version;
  std::optional<std::string> country;
  std::optional<std::string> birth_date;
};

enum class CodeCheck { kAccepted, kRejected };

class Accounts {
 public:
  // `code_key` is the key code digests are made under (see code_key.h).
  Accounts(Database& db, const Clock& clock, std::string code_key);

  // Makes a fresh six-digit code for the address, replacing an earlier one, and returns it.
  std::string issue_code(const std::string& email);
  // Checks a code without using it up. Wrong tries are counted by the sign-in limits.
  CodeCheck check_code(const std::string& email, const std::string& code);
  void consume_code(const std::string& email);

  std::optional<User> user_by_email(const std::string& email);
  std::optional<User> user_by_id(const std::string& id);
  // Creates the user with the personal workspace.
  User create_user(const NewUser& user);

  Session create_session(const std::string& user_id, const std::string& kind);
  // The live session for a presented token, or nothing (unknown or expired).
  std::optional<Session> session_for_token(const std::string& token);
  void revoke_session(const Session& session);
  void rotate_csrf(const std::string& user_id);
  static std::string csrf_token(const Session& session);

  void set_display_name(const std::string& user_id, const std::optional<std::string>& name);
  void set_gender(const std::string& user_id, const std::optional<std::string>& gender);
  void set_avatar(const std::string& user_id, const std::string& bytes,
                  const std::string& content_type);
  void clear_avatar(const std::string& user_id);
  // The avatar's bytes and media type, when the user has one.
  std::optional<std::pair<std::string, std::string>> avatar(const std::string& user_id);
  void set_work_mounts(const std::string& user_id, const Json& ids);
  void set_favorites(const std::string& user_id, const Json& favorites);
  void set_time_zone(const std::string& user_id, const std::string& zone);

  // A digest of `message` under the service's secret key, for tokens the service must be able to
  // make again without storing them.
  std::string keyed_digest(const std::string& message) const;

 private:
  std::string code_digest(const std::string& email, const std::string& code) const;

  Database& db_;
  const Clock& clock_;
  std::string code_key_;
};

}  // namespace quoma::service
