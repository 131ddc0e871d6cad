// Deleting a workspace keeps it, restorable by its owners, until its purge time; after that it is
// removed for good with its feed, members, invitations, link, stored files and audit trail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database.h"
#include "workspaces.h"

namespace quoma::service {

inline constexpr std::int64_t kDeletedWorkspaceKeptMs = 30LL * 24 * 60 * 60 * 1000;

// Marks the workspace deleted and answers its purge time; its members whose active workspace it
// was go back to their personal workspaces, and its invite link stops working.
std::int64_t delete_workspace(Database& db, const std::string& workspace_id, std::int64_t now_ms);
void restore_workspace(Database& db, const std::string& workspace_id);

struct DeletedWorkspace {
  Workspace workspace;
  std::int64_t deleted_at = 0;
  std::int64_t purge_after = 0;
};

// The deleted workspaces in which the user holds `role`.
std::vector<DeletedWorkspace> deleted_workspaces_of(Database& db, const std::string& user_id,
                                                    const std::string& role);
// The user's role in a deleted workspace, or an empty text.
std::string role_in_deleted(Database& db, const std::string& workspace_id,
                            const std::string& user_id);

// Removes for good every deleted workspace whose purge time has come.
void purge_deleted_workspaces(Database& db, std::int64_t now_ms);

}  // namespace quoma::service
