// Workspaces, their members and their sync epochs. Part 1 of the service makes only the personal
// workspace of each user; the membership table already carries roles for shared workspaces.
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
};

std::string personal_workspace_id(const std::string& user_id);

// Adds the personal workspace of a user and the user as its owner (inside the caller's
// transaction).
void create_personal_workspace(Database& db, const std::string& user_id, std::int64_t now_ms);

// Adds a shared or company workspace without members and answers its id (inside the caller's
// transaction).
std::string create_workspace(Database& db, const std::string& name, const std::string& kind,
                             std::int64_t now_ms);
// Makes the user a member with the role, or gives an existing member that role.
void set_member(Database& db, const std::string& workspace_id, const std::string& user_id,
                const std::string& role);
// Answers whether the user was a member.
bool remove_member(Database& db, const std::string& workspace_id, const std::string& user_id);

std::vector<Workspace> workspaces_of(Database& db, const std::string& user_id);
bool is_member(Database& db, const std::string& workspace_id, const std::string& user_id);
std::vector<std::string> member_ids(Database& db, const std::string& workspace_id);
bool workspace_exists(Database& db, const std::string& workspace_id);

std::string workspace_epoch(Database& db, const std::string& workspace_id);
// Gives the workspace a new epoch; with `drop_rows` its feed starts again empty.
void bump_epoch(Database& db, const std::string& workspace_id, bool drop_rows);

// The record of a workspace as the client reads it.
Json workspace_json(const Workspace& workspace);

}  // namespace quoma::service
