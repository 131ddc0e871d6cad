// The workspace calls: switching, creating, deleting and restoring, leaving, members, e-mail
// invitations, the invite link and joining, moves in and out, the storage overview and the audit
// trail. Every call that reads or changes a workspace checks the caller's role there first.
#include <algorithm>
#include <cctype>
#include <iostream>

#include "audit_log.h"
#include "clock.h"
#include "http_support.h"
#include "invitations.h"
#include "routes.h"
#include "session_answer.h"
#include "sync_feed.h"
#include "text_rules.h"
#include "workspace_access.h"
#include "workspace_lifecycle.h"
#include "workspace_moves.h"
#include "workspaces.h"

namespace quoma::service {
namespace {

constexpr std::size_t kSmallBody = 64 * 1024;
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxTokenBytes = 200;
constexpr std::int64_t kHourMs = 60LL * 60 * 1000;
constexpr std::int64_t kLongestLinkHours = 24LL * 365;
constexpr std::int64_t kMostLinkUses = 100000;
constexpr std::int64_t kAuditPageDefault = 50;
constexpr std::int64_t kAuditPageMost = 200;

// Caps of one workspace.
constexpr std::int64_t kInvitesPerHour = 20;
constexpr std::int64_t kMostMembers = 500;

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A workspace name: trimmed, not empty, at most 200 bytes, no control characters.
std::optional<std::string> workspace_name(const std::string& text) {
  const std::string name = trimmed(text);
  if (name.empty() || name.size() > kMaxNameBytes) return std::nullopt;
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return std::nullopt;
  }
  return name;
}

// An id sent in a body or path: not empty and at most 200 bytes.
bool plausible_id(const std::string& id) { return !id.empty() && id.size() <= kMaxTokenBytes; }

void audit(ServiceState& state, const AuditEvent& event) {
  record_audit_event(state.db, event, state.clock.now_ms());
}

// An event that names no target.
void audit(ServiceState& state, const std::string& workspace_id, const char* type,
           const std::string& actor) {
  audit(state, {workspace_id, type, actor, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                nullptr});
}

// The session answer with the user as stored now (a call may have changed the active workspace).
Json fresh_session_answer(ServiceState& state, const RequestSession& session) {
  RequestSession fresh = session;
  if (auto user = state.accounts.user_by_id(session.user.id)) fresh.user = *user;
  return signed_in_answer(state, fresh);
}

Json workspace_list_json(ServiceState& state, const std::string& user_id) {
  Json list = Json::array();
  for (const auto& workspace : workspaces_of(state.db, user_id)) {
    list.push_back(workspace_json(workspace));
  }
  return list;
}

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

void notify_members(ServiceState& state, const std::string& workspace_id) {
  state.streams.notify_changed(member_ids(state.db, workspace_id), workspace_id);
}

// ---- switching, creating, deleting, restoring, leaving ----

void switch_workspace(ServiceState& state, const Request& req, Response& res,
                      RequestSession& session) {
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  const std::string id = member_text(*body, "workspaceId");
  const auto workspace = workspace_of(state.db, id, session.user.id);
  if (!workspace) {
    answer_workspace_not_found(res);
    return;
  }
  if (workspace->kind == "shared") {
    send_error(res, 409, "not_switchable", "a shared list is shown beside the active workspace");
    return;
  }
  set_active_workspace(state.db, session.user.id, id);
  if (workspace->kind != "personal") {
    audit(state, id, "workspace.switched", session.user.id);
  }
  send_json(res, 200, fresh_session_answer(state, session));
}

void create_shared(ServiceState& state, const Json& body, const std::string& name, Response& res,
                   RequestSession& session) {
  const std::string source = member_text(body, "sourceWorkspaceId");
  const std::string table = member_text(body, "shareRootTable");
  const std::string root = member_text(body, "shareRootId");
  if (!is_move_root_table(table) || !plausible_id(root)) {
    send_error(res, 400, "invalid_share_root", "shareRootTable and shareRootId name the root");
    return;
  }
  if (!require_role(state, session, source, WorkspaceAction::kMoveOut, res)) return;
  if (const auto existing = shared_list_of(state.db, source, table, root)) {
    if (const auto workspace = workspace_of(state.db, *existing, session.user.id)) {
      send_json(res, 200,
                Json{{"workspace", workspace_json(*workspace)},
                     {"workspaces", workspace_list_json(state, session.user.id)}});
      return;
    }
  }
  const auto stored = stored_row(state.db, source, table, root);
  if (!stored || is_moved_marker(*stored)) {
    send_error(res, 404, "root_not_found", "the project or area is not in that workspace");
    return;
  }
  const std::int64_t now = state.clock.now_ms();
  std::string id;
  {
    Transaction transaction(state.db);
    id = create_workspace(state.db, name, "shared", now);
    set_member(state.db, id, session.user.id, "owner");
    set_share_root(state.db, id, source, table, root);
    transaction.commit();
  }
  const MoveResult moved = move_subtree(state.db, source, id, table, root, now);
  audit(state, id, "workspace.created", session.user.id);
  audit(state, {id, "shared_root.created", session.user.id, std::nullopt, std::nullopt,
                std::nullopt, std::nullopt,
                Json{{"targetHints", {{"id", root}}},
                     {"rootTable", table},
                     {"sourceWorkspaceId", source},
                     {"moved", moved.moved}}});
  notify_members(state, source);
  notify_members(state, id);
  send_json(res, 200,
            Json{{"workspace", workspace_json(*workspace_of(state.db, id, session.user.id))},
                 {"workspaces", workspace_list_json(state, session.user.id)}});
}

void create(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  const std::string kind = member_text(*body, "kind");
  if (kind != "shared" && kind != "company") {
    send_error(res, 400, "invalid_kind", "kind must be shared or company");
    return;
  }
  const auto name = workspace_name(member_text(*body, "name"));
  if (!name) {
    send_error(res, 400, "invalid_name", "the name must be a text of 1 to 200 bytes");
    return;
  }
  if (kind == "shared") {
    create_shared(state, *body, *name, res, session);
    return;
  }
  std::string id;
  {
    Transaction transaction(state.db);
    id = create_workspace(state.db, *name, kind, state.clock.now_ms());
    set_member(state.db, id, session.user.id, "owner");
    transaction.commit();
  }
  audit(state, id, "workspace.created", session.user.id);
  send_json(res, 200,
            Json{{"workspace", workspace_json(*workspace_of(state.db, id, session.user.id))},
                 {"workspaces", workspace_list_json(state, session.user.id)}});
}

void refuse_deletion(Response& res, int status, const std::string& reason,
                     const std::string& message) {
  send_json(res, status, Json{{"ok", false}, {"reason", reason}, {"message", message}});
}

void remove(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  Json body = Json::object();
  if (!req.body.empty()) {
    auto parsed = json_body(req, res, kSmallBody);
    if (!parsed) return;
    body = std::move(*parsed);
  }
  purge_deleted_workspaces(state.db, state.clock.now_ms());
  const auto workspace = workspace_of(state.db, id, session.user.id);
  if (!workspace) {
    refuse_deletion(res, 404, "workspace_not_found", "no such workspace of this account");
    return;
  }
  if (workspace->kind == "personal") {
    refuse_deletion(res, 409, "personal_workspace", "the personal workspace cannot be deleted");
    return;
  }
  if (!role_allows(workspace->role, WorkspaceAction::kDelete)) {
    refuse_access(state, session, id, "only an owner may delete the workspace", res);
    return;
  }
  if (trimmed(member_text(body, "confirmName")) != trimmed(workspace->name)) {
    refuse_deletion(res, 400, "confirm_name_mismatch", "the confirmation is not the name");
    return;
  }
  const std::int64_t purge_after = delete_workspace(state.db, id, state.clock.now_ms());
  audit(state, {id, "workspace.deleted", session.user.id, std::nullopt, std::nullopt, std::nullopt,
                std::nullopt, Json{{"purgeAfter", iso_from_ms(purge_after)}}});
  notify_members(state, id);
  send_json(res, 200, Json{{"ok", true}, {"purgeAfter", iso_from_ms(purge_after)}});
}

void list_deleted(ServiceState& state, Response& res, RequestSession& session) {
  purge_deleted_workspaces(state.db, state.clock.now_ms());
  Json list = Json::array();
  for (const auto& deleted : deleted_workspaces_of(state.db, session.user.id, "owner")) {
    Json record = workspace_json(deleted.workspace);
    record["deletedAt"] = iso_from_ms(deleted.deleted_at);
    record["purgeAfter"] = iso_from_ms(deleted.purge_after);
    list.push_back(std::move(record));
  }
  send_json(res, 200, Json{{"workspaces", list}});
}

void restore(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  purge_deleted_workspaces(state.db, state.clock.now_ms());
  const std::string role = role_in_deleted(state.db, id, session.user.id);
  if (role.empty()) {
    send_error(res, 404, "workspace_not_found", "no deleted workspace of this account");
    return;
  }
  if (!role_allows(role, WorkspaceAction::kDelete)) {
    refuse_access(state, session, id, "only an owner may restore the workspace", res);
    return;
  }
  restore_workspace(state.db, id);
  audit(state, id, "workspace.restored", session.user.id);
  notify_members(state, id);
  send_json(res, 200,
            Json{{"ok", true},
                 {"workspace", workspace_json(*workspace_of(state.db, id, session.user.id))}});
}

void leave(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  const auto role = role_in(state.db, id, session.user.id);
  if (!role) {
    answer_workspace_not_found(res);
    return;
  }
  if (!role_allows(*role, WorkspaceAction::kLeave)) {
    refuse_access(state, session, id, "an owner cannot leave; delete the workspace instead", res);
    return;
  }
  {
    Transaction transaction(state.db);
    remove_member(state.db, id, session.user.id);
    leave_active_workspace(state.db, id, session.user.id);
    transaction.commit();
  }
  audit(state, {id, "workspace.member.removed", session.user.id, session.user.id, std::nullopt,
                *role, std::nullopt, Json{{"reason", "left"}}});
  send_json(res, 200, fresh_session_answer(state, session));
}

// ---- members ----

void list_members(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kSeeMembers, res)) return;
  Json members = Json::array();
  for (const auto& member : members_of(state.db, id)) {
    members.push_back(member_json(state, member));
  }
  send_json(res, 200, Json{{"members", members}});
}

std::optional<std::string> grantable_role(const Json& body, Response& res) {
  const std::string role = member_text(body, "role");
  if (!is_grantable_role(role)) {
    send_error(res, 400, "invalid_role", "role must be admin, member or guest");
    return std::nullopt;
  }
  return role;
}

bool room_for_member(ServiceState& state, const std::string& workspace_id, Response& res) {
  if (member_count(state.db, workspace_id) < kMostMembers) return true;
  send_error(res, 409, "member_limit", "the workspace has the most members it may have",
             Json{{"maxMembers", kMostMembers}});
  return false;
}

void add_member(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kManageMembers, res)) return;
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  const auto role = grantable_role(*body, res);
  if (!role) return;
  const std::string user_id = member_text(*body, "userId");
  if (!plausible_id(user_id) || !state.accounts.user_by_id(user_id)) {
    send_error(res, 404, "user_not_found", "no such user");
    return;
  }
  if (is_member(state.db, id, user_id)) {
    send_error(res, 409, "already_member", "the user is already a member");
    return;
  }
  if (!room_for_member(state, id, res)) return;
  set_member(state.db, id, user_id, *role);
  audit(state, {id, "workspace.member.added", session.user.id, user_id, std::nullopt, std::nullopt,
                *role});
  notify_members(state, id);
  send_json(res, 200,
            Json{{"ok", true}, {"member", member_json(state, *member_of(state.db, id, user_id))}});
}

// The member another member acts on: present and not an owner. Answers the refusal otherwise.
std::optional<MemberRecord> changeable_member(ServiceState& state, const RequestSession& session,
                                              const std::string& workspace_id,
                                              const std::string& user_id, Response& res) {
  auto member = member_of(state.db, workspace_id, user_id);
  if (!member) {
    send_error(res, 404, "member_not_found", "no such member");
    return std::nullopt;
  }
  if (member->role == "owner") {
    refuse_access(state, session, workspace_id, "an owner's membership cannot be changed", res);
    return std::nullopt;
  }
  return member;
}

void change_role(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  const std::string user_id = path_param(req, 1);
  if (!require_role(state, session, id, WorkspaceAction::kManageMembers, res)) return;
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  const auto role = grantable_role(*body, res);
  if (!role) return;
  const auto member = changeable_member(state, session, id, user_id, res);
  if (!member) return;
  set_member(state.db, id, user_id, *role);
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
    Transaction transaction(state.db);
    remove_member(state.db, id, user_id);
    leave_active_workspace(state.db, id, user_id);
    transaction.commit();
  }
  audit(state, {id, "workspace.member.removed", session.user.id, user_id, std::nullopt,
                member->role, std::nullopt});
  notify_members(state, id);
  state.streams.notify_changed({user_id}, id);
  send_json(res, 200, Json{{"ok", true}});
}

// ---- invitations and the invite link ----

// Prints the invitation with --print-otp, the way sign-in codes reach a person running the
// service locally, and keeps it for tests with test control. Answers the delivery.
std::string deliver_invite(ServiceState& state, const std::string& email,
                           const std::string& token) {
  const std::string link = join_link(token);
  if (state.options.test_control) state.invitations.add({email, link, state.clock.now_ms()});
  if (state.options.print_otp) {
    std::cout << "INVITE " << email << " " << link << std::endl;
    return "printed";
  }
  return "not_sent";
}

void invite(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kManageInvites, res)) return;
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  const std::string email = normalize_email(member_text(*body, "email"));
  if (!plausible_email(email)) {
    send_error(res, 400, "email_invalid", "a valid e-mail address is required");
    return;
  }
  const auto role = grantable_role(*body, res);
  if (!role) return;
  if (const auto user = state.accounts.user_by_email(email);
      user && is_member(state.db, id, user->id)) {
    send_error(res, 409, "already_member", "the address belongs to a member");
    return;
  }
  if (!room_for_member(state, id, res)) return;
  const std::int64_t now = state.clock.now_ms();
  if (invites_since(state.db, id, now - kHourMs) >= kInvitesPerHour) {
    res.set_header("Retry-After", std::to_string(kHourMs / 1000));
    send_error(res, 429, "too_many_invites",
               "the workspace sent the most invitations it may in an hour",
               Json{{"invitesPerHour", kInvitesPerHour}});
    return;
  }
  const CreatedInvite created = create_invite(state.db, id, email, *role, session.user.id, now);
  audit(state, {id, "workspace.invite.created", session.user.id, std::nullopt, email, std::nullopt,
                *role});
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

void revoke_invite_route(ServiceState& state, const Request& req, Response& res,
                         RequestSession& session) {
  const std::string id = path_param(req, 0);
  const std::string invite_id = path_param(req, 1);
  if (!require_role(state, session, id, WorkspaceAction::kManageInvites, res)) return;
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
  audit(state, {id, "workspace.invite.revoked", session.user.id, std::nullopt, std::nullopt,
                std::nullopt, std::nullopt, Json{{"targetHints", {{"id", invite_id}}}}});
  send_json(res, 200, Json{{"ok", true}});
}

TokenKey token_key(ServiceState& state) {
  return [&state](const std::string& message) { return state.accounts.keyed_digest(message); };
}

void fetch_link(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kManageInvites, res)) return;
  const auto link = invite_link_of(state.db, token_key(state), id);
  send_json(res, 200, Json{{"link", link ? invite_link_json(*link) : Json(nullptr)}});
}

void create_link(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  if (!require_role(state, session, id, WorkspaceAction::kManageInvites, res)) return;
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  const std::string role = member_text(*body, "role");
  if (role != "member" && role != "guest") {
    send_error(res, 400, "invalid_role", "a link gives the role member or guest");
    return;
  }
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
  const bool revoked = revoke_invite_link(state.db, id);
  if (revoked) audit(state, id, "workspace.invite_link.revoked", session.user.id);
  send_json(res, 200, Json{{"ok", true}, {"revoked", revoked}});
}

void join(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  const std::string token = member_text(*body, "token");
  if (!plausible_id(token)) {
    send_error(res, 400, "invalid_token", "token is required");
    return;
  }
  const JoinLookup lookup = find_join_token(state.db, token, state.clock.now_ms());
  const auto workspace =
      lookup.ticket ? stored_workspace(state.db, lookup.ticket->workspace_id) : std::nullopt;
  if (!lookup.ticket || !workspace || workspace->deleted_at) {
    send_error(res, 404, "invite_not_found", "no such invitation");
    return;
  }
  const JoinTicket& ticket = *lookup.ticket;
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
  if (!member) {
    if (!room_for_member(state, ticket.workspace_id, res)) return;
    Transaction transaction(state.db);
    if (!use_join_ticket(state.db, ticket)) {
      send_error(res, 410, "invite_used_up", "the invitation has been used up");
      return;
    }
    set_member(state.db, ticket.workspace_id, session.user.id, ticket.role);
    transaction.commit();
    const bool by_invite = ticket.kind == JoinTicket::Kind::kInvite;
    audit(state,
          {ticket.workspace_id, by_invite ? "workspace.invite.accepted" : "workspace.member.added",
           session.user.id, session.user.id, ticket.email, std::nullopt, ticket.role,
           Json{{"via", by_invite ? "invite" : "link"}}});
    notify_members(state, ticket.workspace_id);
  }
  Json answer = fresh_session_answer(state, session);
  answer["workspace"] =
      workspace_json(*workspace_of(state.db, ticket.workspace_id, session.user.id));
  send_json(res, 200, answer);
}

// ---- moves ----

void move(ServiceState& state, const Request& req, Response& res, bool inward) {
  auto lock = state.db.lock();
  auto session = require_session(state, req, res);
  if (!session || !check_csrf(*session, req, res, CsrfRule::kWhenPresented)) return;
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  const std::string table = member_text(*body, "rootTable");
  const std::string root = member_text(*body, "rootId");
  if (!is_move_root_table(table) || !plausible_id(root)) {
    send_error(res, 400, "invalid_root", "rootTable is projects or areas, rootId names the root");
    return;
  }
  const std::string shared = path_param(req, 0);
  const auto workspace = workspace_of(state.db, shared, session->user.id);
  if (!workspace) {
    answer_workspace_not_found(res);
    return;
  }
  if (workspace->kind == "personal") {
    send_error(res, 409, "personal_workspace", "moves go into or out of a team workspace");
    return;
  }
  const std::string own =
      inward ? session->user.active_workspace_id : personal_workspace_id(session->user.id);
  const std::string source = inward ? own : shared;
  const std::string target = inward ? shared : own;
  if (source == target) {
    send_error(res, 409, "same_workspace", "the root is already in that workspace");
    return;
  }
  if (!require_role(state, *session, target, WorkspaceAction::kMoveIn, res) ||
      !require_role(state, *session, source, WorkspaceAction::kMoveOut, res)) {
    return;
  }
  const MoveResult moved =
      move_subtree(state.db, source, target, table, root, state.clock.now_ms());
  if (!moved.root_found) {
    send_error(res, 404, "root_not_found", "the project or area is not in that workspace");
    return;
  }
  audit(state, {shared, inward ? "workspace.subtree.moved_in" : "workspace.subtree.moved_out",
                session->user.id, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                Json{{"targetHints", {{"id", root}}},
                     {"rootTable", table},
                     {"fromWorkspaceId", source},
                     {"toWorkspaceId", target},
                     {"moved", moved.moved}}});
  notify_members(state, source);
  notify_members(state, target);
  send_json(res, 200, Json{{"moved", moved.moved}, {"workspaceId", target}});
}

// ---- the storage overview and the audit trail of the active workspace ----

void overview(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const auto scope = request_scope(state, session, req, res);
  if (!scope) return;
  if (!require_role(state, session, *scope, WorkspaceAction::kSeeMembers, res)) return;
  auto query = state.db.prepare(
      "SELECT kind, variant, CAST(COALESCE(SUM(size), 0) AS BIGINT), COUNT(*) FROM objects "
      "WHERE workspace_id = ? GROUP BY kind, variant");
  query.bind(1, *scope);
  std::int64_t attachments = 0;
  std::int64_t assets = 0;
  std::int64_t thumbnails = 0;
  while (query.step()) {
    const std::string kind = query.text(0);
    (kind == "assets" ? assets : attachments) += query.integer(2);
    if (query.text(1) == "thumb") thumbnails += query.integer(3);
  }
  const std::int64_t total = attachments + assets;
  const double ratio =
      std::min(1.0, static_cast<double>(total) / static_cast<double>(kStorageQuotaBytes));
  const char* level = ratio >= 1.0   ? "exceeded"
                      : ratio >= 0.9 ? "critical"
                      : ratio >= 0.8 ? "warning"
                                     : "ok";
  send_json(res, 200,
            Json{{"storage",
                  {{"quotaBytes", kStorageQuotaBytes},
                   {"totalBytes", total},
                   {"attachmentsBytes", attachments},
                   {"assetsBytes", assets},
                   {"thumbnailCount", thumbnails}}},
                 {"storagePressure", {{"level", level}, {"ratio", ratio}}}});
}

void audit_events(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const auto scope = request_scope(state, session, req, res);
  if (!scope) return;
  if (!require_role(state, session, *scope, WorkspaceAction::kReadAudit, res)) return;
  std::int64_t limit = kAuditPageDefault;
  if (req.has_param("limit")) {
    limit = member_integer(Json{{"limit", req.get_param_value("limit")}}, "limit",
                           kAuditPageDefault, 1, kAuditPageMost);
  }
  std::optional<AuditCursor> cursor;
  if (req.has_param("before")) {
    const auto before = ms_from_iso(req.get_param_value("before"));
    if (!before) {
      send_error(res, 400, "invalid_cursor", "before must be an ISO 8601 instant");
      return;
    }
    cursor = AuditCursor{*before, std::nullopt};
    if (req.has_param("beforeId")) cursor->before_id = req.get_param_value("beforeId");
  }
  const AuditPage page = audit_page(state.db, *scope, cursor, limit);
  Json next = nullptr;
  if (page.next) {
    next = {{"before", iso_from_ms(page.next->before_ms)},
            {"beforeId", page.next->before_id ? Json(*page.next->before_id) : Json(nullptr)}};
  }
  send_json(res, 200, Json{{"events", page.events}, {"nextCursor", next}});
}

}  // namespace

void register_workspace_routes(Router& server, ServiceState& state) {
  const std::string base = state.options.base_path;
  const std::string one = base + "/auth/workspaces/([^/]+)";
  const auto read = [&state](auto handler) {
    return signed_in_read(
        state, [&state, handler](const Request& req, Response& res, RequestSession& session) {
          handler(state, req, res, session);
        });
  };
  const auto write = [&state](auto handler) {
    return signed_in_write(
        state, [&state, handler](const Request& req, Response& res, RequestSession& session) {
          handler(state, req, res, session);
        });
  };

  server.Post(base + "/auth/workspace", write(switch_workspace));
  server.Post(base + "/auth/workspaces", write(create));
  server.Get(base + "/auth/workspaces/deleted",
             read([](ServiceState& s, const Request&, Response& res, RequestSession& session) {
               list_deleted(s, res, session);
             }));
  server.Delete(one, write(remove));
  server.Post(one + "/restore", write(restore));
  server.Post(one + "/leave", write(leave));
  server.Get(one + "/members", read(list_members));
  server.Post(one + "/members", write(add_member));
  server.Patch(one + "/members/([^/]+)", write(change_role));
  server.Delete(one + "/members/([^/]+)", write(remove_member_route));
  server.Get(one + "/invites", read(list_invites));
  server.Post(one + "/invites", write(invite));
  server.Delete(one + "/invites/([^/]+)", write(revoke_invite_route));
  server.Get(one + "/invite-link", read(fetch_link));
  server.Post(one + "/invite-link", write(create_link));
  server.Delete(one + "/invite-link", write(revoke_link));
  server.Post(base + "/auth/join", write(join));
  server.Post(one + "/move-in",
              [&state](const Request& req, Response& res) { move(state, req, res, true); });
  server.Post(one + "/move-out",
              [&state](const Request& req, Response& res) { move(state, req, res, false); });
  server.Get(base + "/v1/workspace/overview", read(overview));
  server.Get(base + "/v1/audit/events", read(audit_events));
}

}  // namespace quoma::service
