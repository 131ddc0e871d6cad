/*
 * Stores and reads workspaces, memberships, the active workspace of a user and the sync epochs
 * through prepared SQL statements. A new workspace gets a random epoch, and bump_epoch replaces it
 * later, optionally emptying the feed. Deletion is a deleted_at mark on the workspace row, and
 * membership rows can outlast it, so the queries differ in whether they join workspaces to leave
 * deleted ones out. Two shared SELECT texts are paired with row readers that rely on their column
 * order.
 */
#include "workspaces.h"

#include "crypto.h"
#include "text_rules.h"

namespace quoma::service {
namespace {

// Epochs are random and not counted up, so two of them can be compared for equality but not for
// age.
std::string new_epoch() { return "e" + random_hex(8); }

}  // namespace

// The id follows from the user id alone, which lets leave_active_workspace name the personal
// workspace without a query. Changing the format would cut users off from the workspaces already
// stored.
std::string personal_workspace_id(const std::string& user_id) {
  return "personal:" + encode_uri_component(user_id);
}

void create_personal_workspace(Database& db, const std::string& user_id, std::int64_t now_ms) {
  const std::string id = personal_workspace_id(user_id);
  db.prepare("INSERT INTO workspaces(id, name, kind, epoch, created_at) VALUES(?, ?, ?, ?, ?)")
      .bind(1, id)
      .bind(2, std::string("Personal"))
      .bind(3, std::string("personal"))
      .bind(4, new_epoch())
      .bind(5, now_ms)
      .run();
  // Without the caller's transaction, a failure here would leave a personal workspace that has no
  // owner.
  db.prepare("INSERT INTO members(workspace_id, user_id, role) VALUES(?, ?, 'owner')")
      .bind(1, id)
      .bind(2, user_id)
      .run();
}

std::string create_workspace(Database& db, const std::string& name, const std::string& kind,
                             std::int64_t now_ms) {
  // The "w" prefix keeps these ids apart from personal ones, which start with "personal:". The
  // caller still has to add the first member with set_member.
  const std::string id = "w" + random_hex(12);
  db.prepare("INSERT INTO workspaces(id, name, kind, epoch, created_at) VALUES(?, ?, ?, ?, ?)")
      .bind(1, id)
      .bind(2, name)
      .bind(3, kind)
      .bind(4, new_epoch())
      .bind(5, now_ms)
      .run();
  return id;
}

void set_member(Database& db, const std::string& workspace_id, const std::string& user_id,
                const std::string& role) {
  // A second call for the same pair changes the role in place, so no duplicate membership arises.
  // The role text is stored unchecked, and role_allows grants nothing to a role it does not know.
  db.prepare(
        "INSERT INTO members(workspace_id, user_id, role) VALUES(?, ?, ?) "
        "ON CONFLICT(workspace_id, user_id) DO UPDATE SET role = excluded.role")
      .bind(1, workspace_id)
      .bind(2, user_id)
      .bind(3, role)
      .run();
}

bool remove_member(Database& db, const std::string& workspace_id, const std::string& user_id) {
  // Membership has to be read before the delete, as the row that proves it is gone afterwards.
  const bool was_member = is_member(db, workspace_id, user_id);
  db.prepare("DELETE FROM members WHERE workspace_id = ? AND user_id = ?")
      .bind(1, workspace_id)
      .bind(2, user_id)
      .run();
  return was_member;
}

void set_share_root(Database& db, const std::string& workspace_id,
                    const std::string& source_workspace_id, const std::string& table,
                    const std::string& root_id) {
  // An unknown workspace id matches no row, and the call then changes nothing without reporting
  // it.
  db.prepare(
        "UPDATE workspaces SET source_workspace_id = ?, share_root_table = ?, share_root_id = ? "
        "WHERE id = ?")
      .bind(1, source_workspace_id)
      .bind(2, table)
      .bind(3, root_id)
      .bind(4, workspace_id)
      .run();
}

std::optional<std::string> shared_list_of(Database& db, const std::string& source_workspace_id,
                                          const std::string& table, const std::string& root_id) {
  // If several live lists share the root, the oldest is the answer, so repeated calls agree on
  // one.
  auto query = db.prepare(
      "SELECT id FROM workspaces WHERE kind = 'shared' AND source_workspace_id = ? AND "
      "share_root_table = ? AND share_root_id = ? AND deleted_at IS NULL ORDER BY created_at");
  query.bind(1, source_workspace_id).bind(2, table).bind(3, root_id);
  if (!query.step()) return std::nullopt;
  return query.text(0);
}

std::optional<StoredWorkspace> stored_workspace(Database& db, const std::string& workspace_id) {
  auto query =
      db.prepare("SELECT id, name, kind, deleted_at, purge_after FROM workspaces WHERE id = ?");
  query.bind(1, workspace_id);
  if (!query.step()) return std::nullopt;
  StoredWorkspace found{query.text(0), query.text(1), query.text(2), std::nullopt, std::nullopt};
  // Both times stay empty when the column is NULL, so a live workspace is not mistaken for one
  // deleted at time 0.
  if (!query.is_null(3)) found.deleted_at = query.integer(3);
  if (!query.is_null(4)) found.purge_after = query.integer(4);
  return found;
}

namespace {

// The text ends inside its WHERE clause, so callers append " AND ..." or " ORDER BY ...". The user
// id is parameter 1, and workspace_row reads the columns by position, so both must change
// together.
constexpr const char* kWorkspaceColumns =
    "SELECT w.id, w.name, w.kind, m.role, w.source_workspace_id, w.share_root_table, "
    "w.share_root_id FROM members m JOIN workspaces w ON w.id = m.workspace_id "
    "WHERE w.deleted_at IS NULL AND m.user_id = ?";

std::optional<std::string> optional_text(const Statement& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  return row.text(column);
}

Workspace workspace_row(const Statement& row) {
  return {row.text(0),           row.text(1),           row.text(2),          row.text(3),
          optional_text(row, 4), optional_text(row, 5), optional_text(row, 6)};
}

}  // namespace

std::vector<Workspace> workspaces_of(Database& db, const std::string& user_id) {
  // The comparison is 0 for the personal workspace and 1 for others, which puts it first. The id
  // settles equal creation times, so the order stays the same between calls.
  auto query = db.prepare(std::string(kWorkspaceColumns) +
                          " ORDER BY w.kind != 'personal', w.created_at, w.id");
  query.bind(1, user_id);
  std::vector<Workspace> result;
  while (query.step()) result.push_back(workspace_row(query));
  return result;
}

std::optional<Workspace> workspace_of(Database& db, const std::string& workspace_id,
                                      const std::string& user_id) {
  auto query = db.prepare(std::string(kWorkspaceColumns) + " AND w.id = ?");
  query.bind(1, user_id).bind(2, workspace_id);
  if (!query.step()) return std::nullopt;
  return workspace_row(query);
}

void set_active_workspace(Database& db, const std::string& user_id,
                          const std::string& workspace_id) {
  db.prepare("UPDATE users SET active_workspace_id = ? WHERE id = ?")
      .bind(1, workspace_id)
      .bind(2, user_id)
      .run();
}

void leave_active_workspace(Database& db, const std::string& workspace_id,
                            const std::string& user_id) {
  // The last condition limits the change to users who are in this workspace now: leaving B while A
  // is active keeps A.
  db.prepare("UPDATE users SET active_workspace_id = ? WHERE id = ? AND active_workspace_id = ?")
      .bind(1, personal_workspace_id(user_id))
      .bind(2, user_id)
      .bind(3, workspace_id)
      .run();
}

bool is_member(Database& db, const std::string& workspace_id, const std::string& user_id) {
  auto query = db.prepare(
      "SELECT 1 FROM members m JOIN workspaces w ON w.id = m.workspace_id "
      "WHERE m.workspace_id = ? AND m.user_id = ? AND w.deleted_at IS NULL");
  query.bind(1, workspace_id).bind(2, user_id);
  return query.step();
}

// Unlike is_member, this does not look at deleted_at, so it also lists the members of a deleted
// workspace; member_count counts them the same way.
std::vector<std::string> member_ids(Database& db, const std::string& workspace_id) {
  auto query = db.prepare("SELECT user_id FROM members WHERE workspace_id = ?");
  query.bind(1, workspace_id);
  std::vector<std::string> ids;
  while (query.step()) ids.push_back(query.text(0));
  return ids;
}

std::int64_t member_count(Database& db, const std::string& workspace_id) {
  auto query = db.prepare("SELECT COUNT(*) FROM members WHERE workspace_id = ?");
  query.bind(1, workspace_id);
  return query.step() ? query.integer(0) : 0;
}

namespace {

// The avatar is reduced to a 0 or 1 in SQL, so its content is not fetched for a member list. The
// workspace id is parameter 1, and member_row depends on the column order.
constexpr const char* kMemberColumns =
    "SELECT u.id, u.display_name, u.email, u.avatar IS NOT NULL, u.avatar_version, m.role "
    "FROM members m JOIN users u ON u.id = m.user_id WHERE m.workspace_id = ? ";

MemberRecord member_row(const Statement& row) {
  return {row.text(0),         optional_text(row, 1), row.text(2),
          row.integer(3) != 0, row.integer(4),        row.text(5)};
}

}  // namespace

std::vector<MemberRecord> members_of(Database& db, const std::string& workspace_id) {
  // The CASE ranks the roles, since sorting by their text would put admin and guest before owner.
  // A role outside the three named ones sorts with the guests.
  auto query = db.prepare(std::string(kMemberColumns) +
                          "ORDER BY CASE m.role WHEN 'owner' THEN 0 WHEN 'admin' THEN 1 "
                          "WHEN 'member' THEN 2 ELSE 3 END, u.email");
  query.bind(1, workspace_id);
  std::vector<MemberRecord> found;
  while (query.step()) found.push_back(member_row(query));
  return found;
}

std::optional<MemberRecord> member_of(Database& db, const std::string& workspace_id,
                                      const std::string& user_id) {
  auto query = db.prepare(std::string(kMemberColumns) + "AND m.user_id = ?");
  query.bind(1, workspace_id).bind(2, user_id);
  if (!query.step()) return std::nullopt;
  return member_row(query);
}

// Deleted workspaces count as existing here, because deleted_at is not checked.
bool workspace_exists(Database& db, const std::string& workspace_id) {
  auto query = db.prepare("SELECT 1 FROM workspaces WHERE id = ?");
  query.bind(1, workspace_id);
  return query.step();
}

// An unknown workspace gives an empty string, which no epoch from new_epoch can equal as those
// start with "e".
std::string workspace_epoch(Database& db, const std::string& workspace_id) {
  auto query = db.prepare("SELECT epoch FROM workspaces WHERE id = ?");
  query.bind(1, workspace_id);
  return query.step() ? query.text(0) : std::string();
}

void bump_epoch(Database& db, const std::string& workspace_id, bool drop_rows) {
  // One transaction covers both steps, so the new epoch is not committed while the old rows are
  // still in the feed.
  Transaction transaction(db);
  db.prepare("UPDATE workspaces SET epoch = ? WHERE id = ?")
      .bind(1, new_epoch())
      .bind(2, workspace_id)
      .run();
  if (drop_rows) {
    db.prepare("DELETE FROM rows WHERE workspace_id = ?").bind(1, workspace_id).run();
  }
  transaction.commit();
}

// Absent share fields are written as null instead of being left out, so the record has the same
// keys for each kind of workspace. The last four keys are always null.
Json workspace_json(const Workspace& workspace) {
  const auto or_null = [](const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
  };
  return Json{{"id", workspace.id},
              {"name", workspace.name},
              {"kind", workspace.kind},
              {"role", workspace.role},
              {"sourceWorkspaceId", or_null(workspace.source_workspace_id)},
              {"shareRootTable", or_null(workspace.share_root_table)},
              {"shareRootId", or_null(workspace.share_root_id)},
              {"membershipSource", nullptr},
              {"billingOwnerType", nullptr},
              {"accountOrgId", nullptr},
              {"accountOrgSlug", nullptr}};
}

}  // namespace quoma::service
