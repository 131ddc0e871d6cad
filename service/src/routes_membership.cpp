// Members and their roles, e-mail invitations, the invite link and joining by a token. Only
// owners and admins manage; an owner's membership is never changed here.
#include <iostream>

#include "clock.h"
#include "invitations.h"
#include "text_rules.h"
#include "workspace_access.h"
#include "workspace_route_support.h"
#include "workspaces.h"

namespace quoma::service {
namespace {

// Manages who belongs to a workspace and lets people join it by a token. The handlers under a
// workspace path check the caller's role first, then the body, then the present state, and only
// then write, audit and answer. Invitations and the invite link both end in join, which turns the
// token into a ticket, spends it and stores the membership in one transaction. Changes to
// membership also notify the members. Helpers that return an optional or false have already
// written the refusal, so a handler must return without answering again.
constexpr std::int64_t kHourMs = 60LL * 60 * 1000;
// 24 * 365 = 8760 hours, a year without a leap day.
constexpr std::int64_t kLongestLinkHours = 24LL * 365;
constexpr std::int64_t kMostLinkUses = 100000;

// Caps of one workspace.
constexpr std::int64_t kInvitesPerHour = 20;
// Checked when a member is added, when an invitation is made and again when someone joins.
constexpr std::int64_t kMostMembers = 500;

// Missing names and avatars are sent as null, so the members of the object are the same for
// everyone. The version in the avatar URL gives a changed picture a new address, which matters
// because the avatar route in routes_profile.cpp lets browsers keep a picture for a day.
Json member_json(ServiceState& state, const MemberRecord& member) {
  Json avatar = nullptr;
  if (member.has_avatar) {
    avatar = state.url + "/auth/avatar/" + member.user_id +
             "?v=" + std::to_string(member.avatar_version);
  }
  return Json{{"userId", member.user_id},
              {"displayName", member.display_name ? Json(*member.display_name) : Json(nullptr)},
              {"email", member.email},
              {"avatarUrl", avatar},
              {"role", member.role}};
}

// The role is checked against the workspace id from the path, so the list is read only after the
// caller is known to be allowed to see it.
void list_members(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kSeeMembers, res)) return;
  Json members = Json::array();
  for (const auto& member : members_of(state.db, id)) {
    members.push_back(member_json(state, member));
  }
  send_json(res, 200, Json{{"members", members}});
}

// Shared by adding, changing and inviting, so the three accept the same roles. create_link has its
// own, narrower check.
std::optional<std::string> grantable_role(const Json& body, Response& res) {
  const std::string role = member_text(body, "role");
  if (!is_grantable_role(role)) {
    send_error(res, 400, "invalid_role", "role must be admin, member or guest");
    return std::nullopt;
  }
  return role;
}

// With 499 members one more is let in; at 500 the answer is 409. An invitation adds no member yet,
// so having room when inviting does not promise room later, and join asks again.
bool room_for_member(ServiceState& state, const std::string& workspace_id, Response& res) {
  if (member_count(state.db, workspace_id) < kMostMembers) return true;
  send_error(res, 409, "member_limit", "the workspace has the most members it may have",
             Json{{"maxMembers", kMostMembers}});
  return false;
}

// Adds an existing account directly, without an invitation or the person's consent step.
void add_member(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kManageMembers, res)) return;
  const auto body = json_body(req, res, kWorkspaceCallBody);
  if (!body) return;
  const auto role = grantable_role(*body, res);
  if (!role) return;
  const std::string user_id = member_text(*body, "userId");
  // The form of the id is tested first, so a malformed one does not reach the account lookup. Both
  // cases give the same 404.
  if (!plausible_id(user_id) || !state.accounts.user_by_id(user_id)) {
    send_error(res, 404, "user_not_found", "no such user");
    return;
  }
  // set_member also serves change_role, where it replaces a role. Without this check, adding
  // someone again could overwrite the role they have, even an owner's.
  if (is_member(state.db, id, user_id)) {
    send_error(res, 409, "already_member", "the user is already a member");
    return;
  }
  if (!room_for_member(state, id, res)) return;
  set_member(state.db, id, user_id, *role);
  audit(state, {id, "workspace.member.added", session.user.id, user_id, std::nullopt, std::nullopt,
                *role});
  notify_members(state, id);
  // The member is read back to answer what was stored; dereferencing is possible because
  // set_member has just written the row.
  send_json(res, 200,
            Json{{"ok", true}, {"member", member_json(state, *member_of(state.db, id, user_id))}});
}

// The member another member acts on: present and not an owner. Answers the refusal otherwise.
std::optional<MemberRecord> changeable_member(ServiceState& state, const RequestSession& session,
                                              const std::string& workspace_id,
                                              const std::string& user_id, Response& res) {
  // The record returned is a copy from before the change. Callers rely on that when they audit the
  // old role.
  auto member = member_of(state.db, workspace_id, user_id);
  if (!member) {
    send_error(res, 404, "member_not_found", "no such member");
    return std::nullopt;
  }
  // Holds whoever asks, so an owner cannot use these routes on another owner or on themselves
  // either.
  if (member->role == "owner") {
    refuse_access(state, session, workspace_id, "an owner's membership cannot be changed", res);
    return std::nullopt;
  }
  return member;
}

// The new role is validated before the member is looked up, so a bad role gives 400 even for an
// unknown member.
void change_role(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  const std::string user_id = path_param(req, 1);
  if (!require_role(state, session, id, WorkspaceAction::kManageMembers, res)) return;
  const auto body = json_body(req, res, kWorkspaceCallBody);
  if (!body) return;
  const auto role = grantable_role(*body, res);
  if (!role) return;
  const auto member = changeable_member(state, session, id, user_id, res);
  if (!member) return;
  set_member(state.db, id, user_id, *role);
  // member still holds the role from before set_member, so a guest made admin is recorded as going
  // from "guest" to "admin".
  audit(state, {id, "workspace.member.role_changed", session.user.id, user_id, std::nullopt,
                member->role, *role});
  notify_members(state, id);
  send_json(res, 200, Json{{"member", member_json(state, *member_of(state.db, id, user_id))}});
}

void remove_member_route(ServiceState& state, const Request& req, Response& res,
                         RequestSession& session) {
  const std::string id = path_param(req, 0);
  const std::string user_id = path_param(req, 1);
  if (!require_role(state, session, id, WorkspaceAction::kManageMembers, res)) return;
  const auto member = changeable_member(state, session, id, user_id, res);
  if (!member) return;
  {
    // Both writes commit together, so a removed user is not left with this workspace as the active
    // one. The block ends the transaction before the audit entry and the notices.
    Transaction transaction(state.db);
    remove_member(state.db, id, user_id);
    leave_active_workspace(state.db, id, user_id);
    transaction.commit();
  }
  audit(state, {id, "workspace.member.removed", session.user.id, user_id, std::nullopt,
                member->role, std::nullopt});
  notify_members(state, id);
  // The removed user is no longer among the members, so they are notified separately by id.
  state.streams.notify_changed({user_id}, id);
  send_json(res, 200, Json{{"ok", true}});
}

// Prints the invitation with --print-otp, the way sign-in codes reach a person running the
// service locally, and keeps it for tests with test control. Answers the delivery.
std::string deliver_invite(ServiceState& state, const std::string& email,
                           const std::string& token) {
  const std::string link = join_link(token);
  // Independent of printing: with both options on, the invitation is kept and printed.
  if (state.options.test_control) state.invitations.add({email, link, state.clock.now_ms()});
  if (state.options.print_otp) {
    // endl flushes, so the link shows at once even when the output is buffered.
    std::cout << "INVITE " << email << " " << link << std::endl;
    return "printed";
  }
  // Also the answer when test control has kept the invitation; only printing counts as a delivery.
  return "not_sent";
}

// Stores an invitation for an address that need not have an account yet. The checks that cost
// nothing to repeat come before the hourly cap, and a refused request creates no invitation.
void invite(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kManageInvites, res)) return;
  const auto body = json_body(req, res, kWorkspaceCallBody);
  if (!body) return;
  // Normalised before it is tested, looked up and stored, because join compares the stored address
  // with the normalised address of the session.
  const std::string email = normalize_email(member_text(*body, "email"));
  if (!plausible_email(email)) {
    send_error(res, 400, "email_invalid", "a valid e-mail address is required");
    return;
  }
  const auto role = grantable_role(*body, res);
  if (!role) return;
  // An address without an account passes; just an existing member is refused.
  if (const auto user = state.accounts.user_by_email(email);
      user && is_member(state.db, id, user->id)) {
    send_error(res, 409, "already_member", "the address belongs to a member");
    return;
  }
  if (!room_for_member(state, id, res)) return;
  const std::int64_t now = state.clock.now_ms();
  // The hour slides with the clock: the invitations of the last 3,600,000 ms are counted, and when
  // there are 20 the next one is refused. Retry-After names the full hour of 3600 seconds,
  // although room may appear sooner.
  if (invites_since(state.db, id, now - kHourMs) >= kInvitesPerHour) {
    res.set_header("Retry-After", std::to_string(kHourMs / 1000));
    send_error(res, 429, "too_many_invites",
               "the workspace sent the most invitations it may in an hour",
               Json{{"invitesPerHour", kInvitesPerHour}});
    return;
  }
  const CreatedInvite created = create_invite(state.db, id, email, *role, session.user.id, now);
  // The target is named by address, since no user id may exist for it.
  audit(state, {id, "workspace.invite.created", session.user.id, std::nullopt, email, std::nullopt,
                *role});
  // The token travels separately from the stored invitation and is needed here to build the link.
  const std::string delivery = deliver_invite(state, email, created.token);
  send_json(res, 200, Json{{"invite", invite_json(created.invite)}, {"delivery", delivery}});
}

void list_invites(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kManageInvites, res)) return;
  Json invites = Json::array();
  for (const auto& invite : invites_of(state.db, id)) invites.push_back(invite_json(invite));
  send_json(res, 200, Json{{"invites", invites}});
}

// Covers invitations sent to an address; the workspace's link has its own revoke_link.
void revoke_invite_route(ServiceState& state, const Request& req, Response& res,
                         RequestSession& session) {
  const std::string id = path_param(req, 0);
  const std::string invite_id = path_param(req, 1);
  if (!require_role(state, session, id, WorkspaceAction::kManageInvites, res)) return;
  // The first two outcomes answer and return, so an audit entry is written just for a real
  // revocation. There is no default, which lets a compiler warn when an outcome is added.
  switch (revoke_invite(state.db, id, invite_id)) {
    case InviteRevocation::kNotFound:
      send_error(res, 404, "invite_not_found", "no such invitation");
      return;
    case InviteRevocation::kNotPending:
      send_error(res, 409, "invite_not_pending", "the invitation was already used or revoked");
      return;
    case InviteRevocation::kRevoked:
      break;
  }
  // Neither a user nor an address is at hand here, so the invitation id goes into the hints.
  audit(state, {id, "workspace.invite.revoked", session.user.id, std::nullopt, std::nullopt,
                std::nullopt, std::nullopt, Json{{"targetHints", {{"id", invite_id}}}}});
  send_json(res, 200, Json{{"ok", true}});
}

// Gives the link functions a keyed digest without handing them the accounts. The returned function
// refers to state and must not outlive it.
TokenKey token_key(ServiceState& state) {
  return [&state](const std::string& message) { return state.accounts.keyed_digest(message); };
}

void fetch_link(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kManageInvites, res)) return;
  const auto link = invite_link_of(state.db, token_key(state), id);
  // Having no link is a normal state, answered as 200 with null.
  send_json(res, 200, Json{{"link", link ? invite_link_json(*link) : Json(nullptr)}});
}

void create_link(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kManageInvites, res)) return;
  const auto body = json_body(req, res, kWorkspaceCallBody);
  if (!body) return;
  const std::string role = member_text(*body, "role");
  // Narrower than grantable_role: a link names no recipient, so it does not give admin.
  if (role != "member" && role != "guest") {
    send_error(res, 400, "invalid_role", "a link gives the role member or guest");
    return;
  }
  // The default 0 lies below the permitted range that starts at 1, so it can stand for "no limit",
  // here and for the uses below.
  const std::int64_t hours = member_integer(*body, "expiresInHours", 0, 1, kLongestLinkHours);
  const std::int64_t uses = member_integer(*body, "maxUses", 0, 1, kMostLinkUses);
  const std::int64_t now = state.clock.now_ms();
  const InviteLink link = create_invite_link(
      state.db, token_key(state), id, role,
      hours > 0 ? std::optional<std::int64_t>(now + hours * kHourMs) : std::nullopt,
      uses > 0 ? std::optional<std::int64_t>(uses) : std::nullopt, session.user.id, now);
  audit(state, {id, "workspace.invite_link.created", session.user.id, std::nullopt, std::nullopt,
                std::nullopt, role});
  send_json(res, 200, Json{{"link", invite_link_json(link)}});
}

void revoke_link(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kManageInvites, res)) return;
  // Revoking when there is no link is still answered with ok, with revoked false and without an
  // audit entry.
  const bool revoked = revoke_invite_link(state.db, id);
  if (revoked) audit(state, id, "workspace.invite_link.revoked", session.user.id);
  send_json(res, 200, Json{{"ok", true}, {"revoked", revoked}});
}

// Needs no role, as the caller is usually not a member yet; the token decides which workspace is
// joined and with what role. The order of the checks matters: the address comes before membership,
// and membership before expiry and use.
void join(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const auto body = json_body(req, res, kWorkspaceCallBody);
  if (!body) return;
  const std::string token = member_text(*body, "token");
  if (!plausible_id(token)) {
    send_error(res, 400, "invalid_token", "token is required");
    return;
  }
  // A lookup can carry a ticket and a refusal at once, which is why the refusal is looked at
  // later, when membership is known.
  const JoinLookup lookup = find_join_token(state.db, token, state.clock.now_ms());
  const auto workspace =
      lookup.ticket ? stored_workspace(state.db, lookup.ticket->workspace_id) : std::nullopt;
  // An unknown token and a workspace that is missing or deleted get the same answer.
  if (!lookup.ticket || !workspace || workspace->deleted_at) {
    send_error(res, 404, "invite_not_found", "no such invitation");
    return;
  }
  const JoinTicket& ticket = *lookup.ticket;
  // A ticket without an address sets no condition on who uses it.
  if (ticket.email && *ticket.email != normalize_email(session.user.email)) {
    send_error(res, 403, "invite_email_mismatch", "the invitation is for another address");
    return;
  }
  // A member who opens the link again is answered as joined, whatever is left of the link.
  const bool member = is_member(state.db, ticket.workspace_id, session.user.id);
  if (!member && lookup.refusal == JoinRefusal::kExpired) {
    send_error(res, 410, "invite_expired", "the invitation has expired");
    return;
  }
  if (!member && lookup.refusal == JoinRefusal::kUsedUp) {
    send_error(res, 410, "invite_used_up", "the invitation has been used up");
    return;
  }
  // Someone who is already a member skips this block, so no use is spent and their present role
  // stays, even if the ticket would give another.
  if (!member) {
    // Asked before the ticket is used, so a full workspace does not cost the person the
    // invitation.
    if (!room_for_member(state, ticket.workspace_id, res)) return;
    Transaction transaction(state.db);
    // Spending the ticket can fail even after the lookup found it usable, and then no membership
    // is stored.
    if (!use_join_ticket(state.db, ticket)) {
      send_error(res, 410, "invite_used_up", "the invitation has been used up");
      return;
    }
    set_member(state.db, ticket.workspace_id, session.user.id, ticket.role);
    // The spent ticket and the new membership are stored together or not at all.
    transaction.commit();
    // Invitations and links share this path but are told apart in the audit log by action and by
    // "via".
    const bool by_invite = ticket.kind == JoinTicket::Kind::kInvite;
    audit(state,
          {ticket.workspace_id, by_invite ? "workspace.invite.accepted" : "workspace.member.added",
           session.user.id, session.user.id, ticket.email, std::nullopt, ticket.role,
           Json{{"via", by_invite ? "invite" : "link"}}});
    notify_members(state, ticket.workspace_id);
  }
  // Built after the membership is stored, so the answer can include it. The user is a member on
  // both paths by now, which the dereference of workspace_of relies on.
  Json answer = fresh_session_answer(state, session);
  answer["workspace"] =
      workspace_json(*workspace_of(state.db, ticket.workspace_id, session.user.id));
  send_json(res, 200, answer);
}

}  // namespace

// workspace_read and workspace_write supply the session that the handlers take. In the paths built
// on "one", parameter 0 is the workspace id and parameter 1, where present, the member or
// invitation id. The join path has neither, since its workspace comes from the token.
void register_membership_routes(Router& server, ServiceState& state) {
  const std::string base = state.options.base_path;
  const std::string one = base + "/auth/workspaces/([^/]+)";
  server.Get(one + "/members", workspace_read(state, list_members));
  server.Post(one + "/members", workspace_write(state, add_member));
  server.Patch(one + "/members/([^/]+)", workspace_write(state, change_role));
  server.Delete(one + "/members/([^/]+)", workspace_write(state, remove_member_route));
  server.Get(one + "/invites", workspace_read(state, list_invites));
  server.Post(one + "/invites", workspace_write(state, invite));
  server.Delete(one + "/invites/([^/]+)", workspace_write(state, revoke_invite_route));
  server.Get(one + "/invite-link", workspace_read(state, fetch_link));
  server.Post(one + "/invite-link", workspace_write(state, create_link));
  server.Delete(one + "/invite-link", workspace_write(state, revoke_link));
  server.Post(base + "/auth/join", workspace_write(state, join));
}

}  // namespace quoma::service
