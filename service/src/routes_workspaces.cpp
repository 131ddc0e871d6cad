// The workspace calls: switching, creating, deleting and restoring, leaving, and moves in and
// out. Every call that reads or changes a workspace checks the caller's role there first.
#include <algorithm>

#include "clock.h"
#include "routes.h"
#include "sync_feed.h"
#include "workspace_access.h"
#include "workspace_lifecycle.h"
#include "workspace_moves.h"
#include "workspace_route_support.h"
#include "workspaces.h"

namespace quoma::service {
namespace {

// Counted in bytes, not letters: in UTF-8, 100 two-byte letters already fill it.
constexpr std::size_t kMaxNameBytes = 200;

// Cuts blanks, tabs and line ends at both ends and keeps those inside: " a b " has its first
// letter at 1 and its last at 3, so 3 characters from 1 give "a b". Text of blanks alone gives an
// empty string; without that early return, substr would throw on npos.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A workspace name: trimmed, not empty, at most 200 bytes, no control characters.
std::optional<std::string> workspace_name(const std::string& text) {
  const std::string name = trimmed(text);
  if (name.empty() || name.size() > kMaxNameBytes) return std::nullopt;
  // The cast matters where char is signed: bytes of non-ASCII letters would be negative, count as
  // below 0x20 and get the name refused.
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return std::nullopt;
  }
  return name;
}

// Reads the list from the database at each call, so an answer built after a change includes that
// change.
Json workspace_list_json(ServiceState& state, const std::string& user_id) {
  Json list = Json::array();
  for (const auto& workspace : workspaces_of(state.db, user_id)) {
    list.push_back(workspace_json(workspace));
  }
  return list;
}

// Makes another workspace of the caller the active one. The lookup goes by workspace and user
// together, so a workspace the caller has no part in gets the same answer as one that does not
// exist.
void switch_workspace(ServiceState& state, const Request& req, Response& res,
                      RequestSession& session) {
  const auto body = json_body(req, res, kWorkspaceCallBody);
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
  // Switching to the personal workspace leaves no audit event; the trail is for workspaces with
  // other members.
  if (workspace->kind != "personal") {
    audit(state, id, "workspace.switched", session.user.id);
  }
  // Built only after the new active workspace is stored, so that the answer can reflect it.
  send_json(res, 200, fresh_session_answer(state, session));
}

// Turns a project or area of a source workspace into a shared list, or returns the list already
// made from that root. The source and root together identify the list, so repeating the call as a
// member of it does not make a second one. On that path the given name is not used.
void create_shared(ServiceState& state, const Json& body, const std::string& name, Response& res,
                   RequestSession& session) {
  const std::string source = member_text(body, "sourceWorkspaceId");
  const std::string table = member_text(body, "shareRootTable");
  const std::string root = member_text(body, "shareRootId");
  if (!is_move_root_table(table) || !plausible_id(root)) {
    send_error(res, 400, "invalid_share_root", "shareRootTable and shareRootId name the root");
    return;
  }
  // Checked before the root is looked up, so a caller without the right is refused whether or not
  // the root exists.
  if (!require_role(state, session, source, WorkspaceAction::kMoveOut, res)) return;
  const auto stored = stored_row(state.db, source, table, root);
  // A moved root can leave a marker row behind in the source; such a row does not count as the
  // root being there.
  const bool in_source = stored && !is_moved_marker(*stored);
  // If the list exists but the caller is not a member of it, the code goes on below as if there
  // were none.
  if (const auto existing = shared_list_of(state.db, source, table, root)) {
    if (const auto workspace = workspace_of(state.db, *existing, session.user.id)) {
      // A root that was made personal again goes back into its list.
      if (in_source) {
        if (!require_role(state, session, *existing, WorkspaceAction::kMoveIn, res)) return;
        move_subtree(state.db, source, *existing, table, root, state.clock.now_ms());
        notify_members(state, source);
        notify_members(state, *existing);
      }
      send_json(res, 200,
                Json{{"workspace", workspace_json(*workspace)},
                     {"workspaces", workspace_list_json(state, session.user.id)}});
      return;
    }
  }
  // Must come after the search for an existing list: once a root has moved into its list it is no
  // longer in the source, yet asking for that list again has to succeed.
  if (!in_source) {
    send_error(res, 404, "root_not_found", "the project or area is not in that workspace");
    return;
  }
  const std::int64_t now = state.clock.now_ms();
  std::string id;
  {
    // The workspace, its owner and its share root are committed together, so no list is stored
    // without an owner or without the root it came from. The subtree moves only after this commit,
    // into a workspace that already exists.
    Transaction transaction(state.db);
    id = create_workspace(state.db, name, "shared", now);
    set_member(state.db, id, session.user.id, "owner");
    set_share_root(state.db, id, source, table, root);
    transaction.commit();
  }
  const MoveResult moved = move_subtree(state.db, source, id, table, root, now);
  audit(state, id, "workspace.created", session.user.id);
  // The fields after the type are the actor, target user, target e-mail, role before, role after
  // and metadata, in the order of the audit_events columns.
  audit(state, {id, "shared_root.created", session.user.id, std::nullopt, std::nullopt,
                std::nullopt, std::nullopt,
                Json{{"targetHints", {{"id", root}}},
                     {"rootTable", table},
                     {"sourceWorkspaceId", source},
                     {"moved", moved.moved}}});
  // Both sides changed: the source lost the subtree and the new list gained it.
  notify_members(state, source);
  notify_members(state, id);
  // The lookup can be dereferenced because the caller was stored as owner above; dropping that
  // step would leave it empty.
  send_json(res, 200,
            Json{{"workspace", workspace_json(*workspace_of(state.db, id, session.user.id))},
                 {"workspaces", workspace_list_json(state, session.user.id)}});
}

// Checks kind and name for both sorts of workspace, then hands "shared" to create_shared, which
// needs a root as well. A "company" workspace starts empty, with the caller as its owner.
void create(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const auto body = json_body(req, res, kWorkspaceCallBody);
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
    // One transaction, so that a company workspace is never stored without its owner.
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

// Deletion refusals carry ok and reason beside the message, matching the ok field of the
// successful answer, instead of going through send_error.
void refuse_deletion(Response& res, int status, const std::string& reason,
                     const std::string& message) {
  send_json(res, status, Json{{"ok", false}, {"reason", reason}, {"message", message}});
}

// Deletes in two stages: the workspace is marked with a purge time and can be restored until then.
// The checks run in order of existence, kind, role and confirmation, so only an owner gets as far
// as having the name compared.
void remove(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  Json body = Json::object();
  // A DELETE may arrive without a body, which json_body is not asked to parse; body then stays an
  // empty object and the confirmation is read from that.
  if (!req.body.empty()) {
    auto parsed = json_body(req, res, kWorkspaceCallBody);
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
  // Both sides are trimmed, so stray blanks around either do not matter; letter case still does.
  if (trimmed(member_text(body, "confirmName")) != trimmed(workspace->name)) {
    refuse_deletion(res, 400, "confirm_name_mismatch", "the confirmation is not the name");
    return;
  }
  // The purge time comes from delete_workspace, and the same value goes into the audit event and
  // the answer.
  const std::int64_t purge_after = delete_workspace(state.db, id, state.clock.now_ms());
  audit(state, {id, "workspace.deleted", session.user.id, std::nullopt, std::nullopt, std::nullopt,
                std::nullopt, Json{{"purgeAfter", iso_from_ms(purge_after)}}});
  notify_members(state, id);
  send_json(res, 200, Json{{"ok", true}, {"purgeAfter", iso_from_ms(purge_after)}});
}

// Lists the deleted workspaces the caller owned. Purging first keeps those past their purge time
// out of the list, so what it shows can still be restored.
void list_deleted(ServiceState& state, const Request&, Response& res, RequestSession& session) {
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

// Brings a deleted workspace back. The purge runs first, so one whose time has run out is answered
// as not found rather than revived by a late call.
void restore(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const std::string id = path_param(req, 0);
  purge_deleted_workspaces(state.db, state.clock.now_ms());
  // An empty role stands for no membership in a deleted workspace with this id, which also covers
  // a workspace that was not deleted.
  const std::string role = role_in_deleted(state.db, id, session.user.id);
  if (role.empty()) {
    send_error(res, 404, "workspace_not_found", "no deleted workspace of this account");
    return;
  }
  // Restoring needs the same right as deleting.
  if (!role_allows(role, WorkspaceAction::kDelete)) {
    refuse_access(state, session, id, "only an owner may restore the workspace", res);
    return;
  }
  restore_workspace(state.db, id);
  audit(state, id, "workspace.restored", session.user.id);
  notify_members(state, id);
  // Looked up only after the restore, when the workspace counts among the caller's live ones
  // again.
  send_json(res, 200,
            Json{{"ok", true},
                 {"workspace", workspace_json(*workspace_of(state.db, id, session.user.id))}});
}

// Ends the caller's own membership. The role is read before the removal because the audit event
// records it as the role before.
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
    // Both changes commit together; otherwise the account could keep as active a workspace it no
    // longer belongs to.
    Transaction transaction(state.db);
    remove_member(state.db, id, session.user.id);
    leave_active_workspace(state.db, id, session.user.id);
    transaction.commit();
  }
  // The caller is both actor and target, and there is no role after. The reason "left" marks this
  // removal as the member's own act.
  audit(state, {id, "workspace.member.removed", session.user.id, session.user.id, std::nullopt,
                *role, std::nullopt, Json{{"reason", "left"}}});
  send_json(res, 200, fresh_session_answer(state, session));
}

// Serves both move routes, with inward choosing the direction. It is registered without
// workspace_write, so it takes the database lock and checks session and CSRF itself; the lock
// comes first and is held until the return, covering the role checks and the move.
void move(ServiceState& state, const Request& req, Response& res, bool inward) {
  auto lock = state.db.lock();
  auto session = require_session(state, req, res);
  if (!session || !check_csrf(*session, req, res, CsrfRule::kWhenPresented)) return;
  const auto body = json_body(req, res, kWorkspaceCallBody);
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
  // The path must name the team side of the move; the caller's own side is worked out below.
  if (workspace->kind == "personal") {
    send_error(res, 409, "personal_workspace", "moves go into or out of a team workspace");
    return;
  }
  // The directions are not mirror images. With company C active and personal workspace P, moving
  // into list S takes the root from C, but moving out of S puts it into P, whatever is active.
  const std::string own =
      inward ? session->user.active_workspace_id : personal_workspace_id(session->user.id);
  const std::string source = inward ? own : shared;
  const std::string target = inward ? shared : own;
  // Reached when a move-in names the workspace that is already active.
  if (source == target) {
    send_error(res, 409, "same_workspace", "the root is already in that workspace");
    return;
  }
  // The caller needs rights at both ends. The || stops at the first refusal, so only one answer is
  // written.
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
  // Recorded under the workspace in the path for both directions, so the trail of the team side
  // shows what came and went; the metadata names both ends.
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

}  // namespace

// The group in the pattern matches a single path segment, which the handlers read as path_param 0.
// The handlers keep a reference to state, so it must outlive the router.
void register_workspace_routes(Router& server, ServiceState& state) {
  const std::string base = state.options.base_path;
  const std::string one = base + "/auth/workspaces/([^/]+)";
  server.Post(base + "/auth/workspace", workspace_write(state, switch_workspace));
  server.Post(base + "/auth/workspaces", workspace_write(state, create));
  server.Get(base + "/auth/workspaces/deleted", workspace_read(state, list_deleted));
  server.Delete(one, workspace_write(state, remove));
  server.Post(one + "/restore", workspace_write(state, restore));
  server.Post(one + "/leave", workspace_write(state, leave));
  server.Post(one + "/move-in",
              [&state](const Request& req, Response& res) { move(state, req, res, true); });
  server.Post(one + "/move-out",
              [&state](const Request& req, Response& res) { move(state, req, res, false); });
  register_membership_routes(server, state);
  register_workspace_report_routes(server, state);
}

}  // namespace quoma::service
