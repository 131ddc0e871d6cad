// The ways into a workspace: its one invite link and its e-mail invitations. Tokens are random
// (256 bits) and the database keeps only their SHA-256 digests. An e-mail invitation's token
// exists only in the message; an invite link's token is made under the service's secret key from
// a random nonce that the database keeps, so that owners and admins can be shown the link again
// while a copy of the database alone gives no token back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "field_merge.h"

namespace quoma::service {

// The join link for a token: the application's own scheme, which opens the join screen.
std::string join_link(const std::string& token);

struct InviteLink {
  std::string token;
  std::string role;  // "member" or "guest"
  std::optional<std::int64_t> expires_at;
  std::optional<std::int64_t> max_uses;
  std::int64_t used_count = 0;
};

Json invite_link_json(const InviteLink& link);

// `key` is the service's secret key (Accounts::keyed_digest) the link tokens are made under.
using TokenKey = std::function<std::string(const std::string& message)>;

std::optional<InviteLink> invite_link_of(Database& db, const TokenKey& key,
                                         const std::string& workspace_id);
// Makes a new link, which replaces (and so revokes) the workspace's earlier one.
InviteLink create_invite_link(Database& db, const TokenKey& key, const std::string& workspace_id,
                              const std::string& role, std::optional<std::int64_t> expires_at,
                              std::optional<std::int64_t> max_uses, const std::string& creator,
                              std::int64_t now_ms);
// False when the workspace had no link.
bool revoke_invite_link(Database& db, const std::string& workspace_id);

inline constexpr std::int64_t kInviteLifetimeMs = 7LL * 24 * 60 * 60 * 1000;

struct Invite {
  std::string id;
  std::string email;
  std::string role;
  std::string status;  // "pending", "accepted" or "revoked"
};

Json invite_json(const Invite& invite);

struct CreatedInvite {
  Invite invite;
  std::string token;  // for the message only; never stored
};

// Invites the address; an earlier pending invitation of the address is revoked.
CreatedInvite create_invite(Database& db, const std::string& workspace_id, const std::string& email,
                            const std::string& role, const std::string& inviter,
                            std::int64_t now_ms);
// The workspace's invitations, newest first.
std::vector<Invite> invites_of(Database& db, const std::string& workspace_id);
// Invitations made for the workspace at or after `since_ms`, revoked ones included.
std::int64_t invites_since(Database& db, const std::string& workspace_id, std::int64_t since_ms);

enum class InviteRevocation { kRevoked, kNotFound, kNotPending };
InviteRevocation revoke_invite(Database& db, const std::string& workspace_id,
                               const std::string& invite_id);

// What a presented join token stands for.
struct JoinTicket {
  enum class Kind { kLink, kInvite } kind = Kind::kLink;
  std::string workspace_id;
  std::string role;
  std::string token_hash;
  std::optional<std::string> email;      // an invitation's address
  std::optional<std::string> invite_id;  // an invitation's id
};

enum class JoinRefusal { kExpired, kUsedUp };

// The ticket of a known token (not revoked), and why it no longer joins, if it does not.
struct JoinLookup {
  std::optional<JoinTicket> ticket;
  std::optional<JoinRefusal> refusal;
};

JoinLookup find_join_token(Database& db, const std::string& token, std::int64_t now_ms);
// Uses the ticket once (inside the caller's transaction); false when its last use went to
// another request meanwhile.
bool use_join_ticket(Database& db, const JoinTicket& ticket);

}  // namespace quoma::service
