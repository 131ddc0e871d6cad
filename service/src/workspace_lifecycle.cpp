/*
 * Moves a workspace between live, deleted and purged, with the deleted_at and purge_after columns
 * as its state. Deletion sets both and restoring clears both, while the purge looks at purge_after
 * alone. Memberships stay in place through a deletion, which lets the role lookups here still tell
 * who belonged to the workspace.
 */
#include "workspace_lifecycle.h"

#include "invitations.h"

namespace quoma::service {

std::int64_t delete_workspace(Database& db, const std::string& workspace_id, std::int64_t now_ms) {
  // The purge time is fixed at deletion, 2,592,000,000 ms (30 days) later, so changing the
  // constant does not affect workspaces already deleted.
  const std::int64_t purge_after = now_ms + kDeletedWorkspaceKeptMs;
  // The mark, the members' switch away and the link's revocation take effect together or not at
  // all.
  Transaction transaction(db);
  db.prepare("UPDATE workspaces SET deleted_at = ?, purge_after = ? WHERE id = ?")
      .bind(1, now_ms)
      .bind(2, purge_after)
      .bind(3, workspace_id)
      .run();
  for (const auto& user_id : member_ids(db, workspace_id)) {
    leave_active_workspace(db, workspace_id, user_id);
  }
  revoke_invite_link(db, workspace_id);
  transaction.commit();
  return purge_after;
}

// Brings back the workspace alone: the revoked invite link and the members' earlier choice of
// active workspace are not put back.
void restore_workspace(Database& db, const std::string& workspace_id) {
  db.prepare("UPDATE workspaces SET deleted_at = NULL, purge_after = NULL WHERE id = ?")
      .bind(1, workspace_id)
      .run();
}

std::vector<DeletedWorkspace> deleted_workspaces_of(Database& db, const std::string& user_id,
                                                    const std::string& role) {
  auto query = db.prepare(
      "SELECT w.id, w.name, w.kind, m.role, w.source_workspace_id, w.share_root_table, "
      "w.share_root_id, w.deleted_at, w.purge_after FROM members m JOIN workspaces w ON "
      "w.id = m.workspace_id WHERE m.user_id = ? AND m.role = ? AND w.deleted_at IS NOT NULL "
      "ORDER BY w.deleted_at DESC, w.id");
  query.bind(1, user_id).bind(2, role);
  std::vector<DeletedWorkspace> found;
  // Keeps a null column apart from an empty text. It reads the query's current row, so it is valid
  // only after a successful step.
  const auto optional = [&query](int column) {
    return query.is_null(column) ? std::nullopt : std::optional<std::string>(query.text(column));
  };
  while (query.step()) {
    found.push_back({{query.text(0), query.text(1), query.text(2), query.text(3), optional(4),
                      optional(5), optional(6)},
                     query.integer(7),
                     query.integer(8)});
  }
  return found;
}

// A live workspace also gives an empty text, even to its members, because the query requires
// deleted_at to be set.
std::string role_in_deleted(Database& db, const std::string& workspace_id,
                            const std::string& user_id) {
  auto query = db.prepare(
      "SELECT m.role FROM members m JOIN workspaces w ON w.id = m.workspace_id "
      "WHERE m.workspace_id = ? AND m.user_id = ? AND w.deleted_at IS NOT NULL");
  query.bind(1, workspace_id).bind(2, user_id);
  return query.step() ? query.text(0) : std::string();
}

void purge_deleted_workspaces(Database& db, std::int64_t now_ms) {
  std::vector<std::string> due;
  {
    // Live workspaces have a null purge_after, which no comparison matches, so they are not
    // picked. The ids are collected first, and the block ends the read before the deletes begin.
    auto query = db.prepare("SELECT id FROM workspaces WHERE purge_after <= ?");
    query.bind(1, now_ms);
    while (query.step()) due.push_back(query.text(0));
  }
  if (due.empty()) return;
  Transaction transaction(db);
  // The workspace row goes last, after the rows that refer to it. A new table keyed by workspace
  // needs its own statement here, or its rows would outlive the workspace.
  for (const auto& id : due) {
    for (const char* sql :
         {"DELETE FROM rows WHERE workspace_id = ?", "DELETE FROM objects WHERE workspace_id = ?",
          "DELETE FROM pending_uploads WHERE workspace_id = ?",
          "DELETE FROM invite_links WHERE workspace_id = ?",
          "DELETE FROM workspace_invites WHERE workspace_id = ?",
          "DELETE FROM audit_events WHERE workspace_id = ?",
          "DELETE FROM members WHERE workspace_id = ?", "DELETE FROM workspaces WHERE id = ?"}) {
      db.prepare(sql).bind(1, id).run();
    }
  }
  transaction.commit();
}

}  // namespace quoma::service
