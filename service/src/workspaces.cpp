#include "workspaces.h"

#include "crypto.h"
#include "text_rules.h"

namespace quoma::service {
namespace {

std::string new_epoch() { return "e" + random_hex(8); }

}  // namespace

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
  db.prepare("INSERT INTO members(workspace_id, user_id, role) VALUES(?, ?, 'owner')")
      .bind(1, id)
      .bind(2, user_id)
      .run();
}

std::string create_workspace(Database& db, const std::string& name, const std::string& kind,
                             std::int64_t now_ms) {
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
  db.prepare(
        "INSERT INTO members(workspace_id, user_id, role) VALUES(?, ?, ?) "
        "ON CONFLICT(workspace_id, user_id) DO UPDATE SET role = excluded.role")
      .bind(1, workspace_id)
      .bind(2, user_id)
      .bind(3, role)
      .run();
}

bool remove_member(Database& db, const std::string& workspace_id, const std::string& user_id) {
  const bool was_member = is_member(db, workspace_id, user_id);
  db.prepare("DELETE FROM members WHERE workspace_id = ? AND user_id = ?")
      .bind(1, workspace_id)
      .bind(2, user_id)
      .run();
  return was_member;
}

std::vector<Workspace> workspaces_of(Database& db, const std::string& user_id) {
  auto query = db.prepare(
      "SELECT w.id, w.name, w.kind, m.role FROM members m JOIN workspaces w ON w.id = "
      "m.workspace_id WHERE m.user_id = ? ORDER BY w.kind != 'personal', w.created_at, w.id");
  query.bind(1, user_id);
  std::vector<Workspace> result;
  while (query.step()) {
    result.push_back({query.text(0), query.text(1), query.text(2), query.text(3)});
  }
  return result;
}

bool is_member(Database& db, const std::string& workspace_id, const std::string& user_id) {
  auto query = db.prepare("SELECT 1 FROM members WHERE workspace_id = ? AND user_id = ?");
  query.bind(1, workspace_id).bind(2, user_id);
  return query.step();
}

std::vector<std::string> member_ids(Database& db, const std::string& workspace_id) {
  auto query = db.prepare("SELECT user_id FROM members WHERE workspace_id = ?");
  query.bind(1, workspace_id);
  std::vector<std::string> ids;
  while (query.step()) ids.push_back(query.text(0));
  return ids;
}

bool workspace_exists(Database& db, const std::string& workspace_id) {
  auto query = db.prepare("SELECT 1 FROM workspaces WHERE id = ?");
  query.bind(1, workspace_id);
  return query.step();
}

std::string workspace_epoch(Database& db, const std::string& workspace_id) {
  auto query = db.prepare("SELECT epoch FROM workspaces WHERE id = ?");
  query.bind(1, workspace_id);
  return query.step() ? query.text(0) : std::string();
}

void bump_epoch(Database& db, const std::string& workspace_id, bool drop_rows) {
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

Json workspace_json(const Workspace& workspace) {
  return Json{
      {"id", workspace.id},      {"name", workspace.name},       {"kind", workspace.kind},
      {"role", workspace.role},  {"sourceWorkspaceId", nullptr}, {"shareRootTable", nullptr},
      {"shareRootId", nullptr},  {"membershipSource", nullptr},  {"billingOwnerType", nullptr},
      {"accountOrgId", nullptr}, {"accountOrgSlug", nullptr}};
}

}  // namespace quoma::service
