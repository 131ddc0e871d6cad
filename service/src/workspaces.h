// Workspaces, their members and their sync epochs: each user's personal workspace, and the shared
// lists and company workspaces that several members work in.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "field_merge.h"

namespace quoma::service {

struct Workspace {
  std::string id;
  std::string name;
  std::string kind;
  std::string role;
  // A shared list names the workspace and the project or area it was made from.
  std::optional<std::string> source_workspace_id;
  std::optional<std::string> share_root_table;
  std::optional<std::string> share_root_id;
};

// A workspace as stored, deleted or not.
struct StoredWorkspace {
  std::string id;
  std::string name;
  std::string kind;
  std::optional<std::int64_t> deleted_at;
  std::optional<std::int64_t> purge_after;
};

std::string personal_workspace_id(const std::string& user_id);

// Adds the personal workspace of a user and the user as its owner (inside the caller's
// transaction).
void create_personal_workspace(Database& db, const std::string& user_id, std::int64_t now_ms);

// Adds a shared or company workspace without members and answers its id (inside the caller's
// transaction).
std::string create_workspace(Database& db, const std::string& name, const std::string& kind,
                             std::int64_t now_ms);
// Records the project or area a shared list was made from.
void set_share_root(Database& db, const std::string& workspace_id,
                    const std::string& source_workspace_id, const std::string& table,
                    const std::string& root_id);
// The live shared list made from that root, if any.
std::optional<std::string> shared_list_of(Database& db, const std::string& source_workspace_id,
                                          const std::string& table, const std::string& root_id);
std::optional<StoredWorkspace> stored_workspace(Database& db, const std::string& workspace_id);

// Makes the user a member with the role, or gives an existing member that role.
void set_member(Database& db, const std::string& workspace_id, const std::string& user_id,
                const std::string& role);
// Answers whether the user was a member.
bool remove_member(Database& db, const std::string& workspace_id, const std::string& user_id);

// The user's live workspaces (deleted ones left out), the personal one first.
std::vector<Workspace> workspaces_of(Database& db, const std::string& user_id);
// The user's record of one live workspace.
std::optional<Workspace> workspace_of(Database& db, const std::string& workspace_id,
                                      const std::string& user_id);
// Makes the workspace the user's active one.
void set_active_workspace(Database& db, const std::string& user_id,
                          const std::string& workspace_id);
// Users whose active workspace this is go back to their personal workspace.
void leave_active_workspace(Database& db, const std::string& workspace_id,
                            const std::string& user_id);
// Membership of a live workspace.
bool is_member(Database& db, const std::string& workspace_id, const std::string& user_id);
std::vector<std::string> member_ids(Database& db, const std::string& workspace_id);
std::int64_t member_count(Database& db, const std::string& workspace_id);

struct MemberRecord {
  std::string user_id;
  std::optional<std::string> display_name;
  std::string email;
  bool has_avatar = false;
  std::int64_t avatar_version = 0;
  std::string role;
};

// The members with their names, owners first, then admins, members and guests, each by address.
std::vector<MemberRecord> members_of(Database& db, const std::string& workspace_id);
std::optional<MemberRecord> member_of(Database& db, const std::string& workspace_id,
                                      const std::string& user_id);
bool workspace_exists(Database& db, const std::string& workspace_id);

std::string workspace_epoch(Database& db, const std::string& workspace_id);
// Gives the workspace a new epoch; with `drop_rows` its feed starts again empty.
void bump_epoch(Database& db, const std::string& workspace_id, bool drop_rows);

// The record of a workspace as the client reads it.
Json workspace_json(const Workspace& workspace);

}  // namespace quoma::service
