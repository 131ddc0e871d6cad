/*
 * Keeps two ways into a workspace: one replaceable link, and invites addressed to an email. Both
 * tables store a hash of the token, and a presented token is found by hashing it again. Joining
 * takes two steps: find_join_token describes the ticket and any reason to refuse it, then
 * use_join_ticket consumes it. Creating a link or an invite first withdraws the one it replaces.
 */
#include "invitations.h"

#include "clock.h"
#include "crypto.h"

namespace quoma::service {
namespace {

constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kIdBytes = 16;

// The link's token is computed from the key and the stored nonce, so it can be shown again
// although the table holds only its hash. The key must give the same result for the same nonce;
// under a different key the token shown would no longer match the stored hash.
std::string link_token(const TokenKey& key, const std::string& nonce) {
  return key("invite-link:" + nonce);
}

std::optional<std::int64_t> optional_integer(const Statement& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  return row.integer(column);
}

Json integer_or_null(const std::optional<std::int64_t>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::string join_link(const std::string& token) { return "corvane-quoma://join/" + token; }

Json invite_link_json(const InviteLink& link) {
  return Json{{"token", link.token},
              {"role", link.role},
              {"expiresAt", link.expires_at ? Json(iso_from_ms(*link.expires_at)) : Json(nullptr)},
              {"maxUses", integer_or_null(link.max_uses)},
              {"usedCount", link.used_count}};
}

std::optional<InviteLink> invite_link_of(Database& db, const TokenKey& key,
                                         const std::string& workspace_id) {
  auto query = db.prepare(
      "SELECT nonce, role, expires_at, max_uses, used_count FROM invite_links "
      "WHERE workspace_id = ?");
  query.bind(1, workspace_id);
  if (!query.step()) return std::nullopt;
  return InviteLink{link_token(key, query.text(0)), query.text(1), optional_integer(query, 2),
                    optional_integer(query, 3), query.integer(4)};
}

// The nonce and token are made before the old link is removed, so an exception there leaves the
// old link in place. The new row starts at zero uses; the count of the replaced link is not
// carried over.
InviteLink create_invite_link(Database& db, const TokenKey& key, const std::string& workspace_id,
                              const std::string& role, std::optional<std::int64_t> expires_at,
                              std::optional<std::int64_t> max_uses, const std::string& creator,
                              std::int64_t now_ms) {
  const std::string nonce = random_hex(kTokenBytes);
  const std::string token = link_token(key, nonce);
  revoke_invite_link(db, workspace_id);
  auto insert = db.prepare(
      "INSERT INTO invite_links(workspace_id, token_hash, nonce, role, expires_at, max_uses, "
      "used_count, created_by, created_at) VALUES(?, ?, ?, ?, ?, ?, 0, ?, ?)");
  insert.bind(1, workspace_id).bind(2, sha256_hex(token)).bind(3, nonce).bind(4, role);
  // NULL stands for no limit, both here and for the number of uses, and is read back as an empty
  // optional.
  if (expires_at) {
    insert.bind(5, *expires_at);
  } else {
    insert.bind(5, nullptr);
  }
  if (max_uses) {
    insert.bind(6, *max_uses);
  } else {
    insert.bind(6, nullptr);
  }
  insert.bind(7, creator).bind(8, now_ms).run();
  return InviteLink{token, role, expires_at, max_uses, 0};
}

bool revoke_invite_link(Database& db, const std::string& workspace_id) {
  auto removed =
      db.prepare("DELETE FROM invite_links WHERE workspace_id = ? RETURNING workspace_id");
  removed.bind(1, workspace_id);
  // RETURNING yields a row only if one was deleted, so the first step tells whether the workspace
  // had a link.
  const bool had = removed.step();
  removed.run();
  return had;
}

Json invite_json(const Invite& invite) {
  return Json{
      {"id", invite.id}, {"email", invite.email}, {"role", invite.role}, {"status", invite.status}};
}

CreatedInvite create_invite(Database& db, const std::string& workspace_id, const std::string& email,
                            const std::string& role, const std::string& inviter,
                            std::int64_t now_ms) {
  // Inviting the same address again withdraws the pending invite, so its earlier token stops
  // working. Accepted invites are left as they are.
  db.prepare(
        "UPDATE workspace_invites SET status = 'revoked' WHERE workspace_id = ? AND email = ? "
        "AND status = 'pending'")
      .bind(1, workspace_id)
      .bind(2, email)
      .run();
  // The plain token leaves only through this result. Unlike a link's token it is random rather
  // than derived, so it cannot be rebuilt from the row later.
  CreatedInvite created{{random_hex(kIdBytes), email, role, "pending"}, random_hex(kTokenBytes)};
  db.prepare(
        "INSERT INTO workspace_invites(id, workspace_id, email, role, status, token_hash, "
        "expires_at, invited_by, created_at) VALUES(?, ?, ?, ?, 'pending', ?, ?, ?, ?)")
      .bind(1, created.invite.id)
      .bind(2, workspace_id)
      .bind(3, email)
      .bind(4, role)
      .bind(5, sha256_hex(created.token))
      .bind(6, now_ms + kInviteLifetimeMs)
      .bind(7, inviter)
      .bind(8, now_ms)
      .run();
  return created;
}

std::vector<Invite> invites_of(Database& db, const std::string& workspace_id) {
  // Lists invites of every status, newest first; the id settles the order of those created in the
  // same millisecond. An invite past its expiry still reads "pending", since expiry is judged only
  // when its token is looked up.
  auto query = db.prepare(
      "SELECT id, email, role, status FROM workspace_invites WHERE workspace_id = ? "
      "ORDER BY created_at DESC, id");
  query.bind(1, workspace_id);
  std::vector<Invite> found;
  while (query.step()) {
    found.push_back({query.text(0), query.text(1), query.text(2), query.text(3)});
  }
  return found;
}

// Counts by creation time whatever the status, with the start included. Inviting one address twice
// therefore counts as two, even though the first invite was revoked.
std::int64_t invites_since(Database& db, const std::string& workspace_id, std::int64_t since_ms) {
  auto query = db.prepare(
      "SELECT COUNT(*) FROM workspace_invites WHERE workspace_id = ? AND created_at >= ?");
  query.bind(1, workspace_id).bind(2, since_ms);
  return query.step() ? query.integer(0) : 0;
}

InviteRevocation revoke_invite(Database& db, const std::string& workspace_id,
                               const std::string& invite_id) {
  // Matching the workspace as well as the id makes an invite of another workspace look the same as
  // one that does not exist.
  auto query = db.prepare("SELECT status FROM workspace_invites WHERE id = ? AND workspace_id = ?");
  query.bind(1, invite_id).bind(2, workspace_id);
  if (!query.step()) return InviteRevocation::kNotFound;
  if (query.text(0) != "pending") return InviteRevocation::kNotPending;
  db.prepare("UPDATE workspace_invites SET status = 'revoked' WHERE id = ?")
      .bind(1, invite_id)
      .run();
  return InviteRevocation::kRevoked;
}

// Tries links first, then invites. A refused ticket is still filled in, so the caller must look at
// the refusal and not just at whether a ticket came back.
JoinLookup find_join_token(Database& db, const std::string& token, std::int64_t now_ms) {
  const std::string digest = sha256_hex(token);
  auto link = db.prepare(
      "SELECT workspace_id, role, expires_at, max_uses, used_count FROM invite_links "
      "WHERE token_hash = ?");
  link.bind(1, digest);
  if (link.step()) {
    JoinLookup found{JoinTicket{JoinTicket::Kind::kLink, link.text(0), link.text(1), digest,
                                std::nullopt, std::nullopt},
                     std::nullopt};
    const auto expires_at = optional_integer(link, 2);
    const auto max_uses = optional_integer(link, 3);
    // Expiry starts at the exact millisecond, and it wins when the link is also used up. With a
    // maximum of 3, a count of 2 still passes and a count of 3 is refused.
    if (expires_at && *expires_at <= now_ms) {
      found.refusal = JoinRefusal::kExpired;
    } else if (max_uses && link.integer(4) >= *max_uses) {
      found.refusal = JoinRefusal::kUsedUp;
    }
    return found;
  }
  auto invite = db.prepare(
      "SELECT id, workspace_id, email, role, status, expires_at FROM workspace_invites "
      "WHERE token_hash = ?");
  invite.bind(1, digest);
  // A revoked invite gives the same empty result as an unknown token.
  if (!invite.step() || invite.text(4) == "revoked") return {};
  JoinLookup found{JoinTicket{JoinTicket::Kind::kInvite, invite.text(1), invite.text(3), digest,
                              invite.text(2), invite.text(0)},
                   std::nullopt};
  // Acceptance is tested before expiry, so an invite that was accepted and has since passed its
  // date is reported as used up.
  if (invite.text(4) == "accepted") {
    found.refusal = JoinRefusal::kUsedUp;
  } else if (invite.integer(5) <= now_ms) {
    found.refusal = JoinRefusal::kExpired;
  }
  return found;
}

// The condition and the change are one statement, so two joins cannot both take the last use: at 2
// of 3 the first makes it 3, and the second matches no row and gets false. The same holds for a
// link replaced or an invite revoked since the lookup. Expiry is not tested here, so
// find_join_token has to come first.
bool use_join_ticket(Database& db, const JoinTicket& ticket) {
  auto used =
      ticket.kind == JoinTicket::Kind::kLink
          ? db.prepare(
                "UPDATE invite_links SET used_count = used_count + 1 WHERE token_hash = ? AND "
                "(max_uses IS NULL OR used_count < max_uses) RETURNING used_count")
          : db.prepare(
                "UPDATE workspace_invites SET status = 'accepted' WHERE token_hash = ? AND "
                "status = 'pending' RETURNING status");
  used.bind(1, ticket.token_hash);
  const bool taken = used.step();
  used.run();
  return taken;
}

}  // namespace quoma::service
