// What each role of a workspace may do: one table, consulted by every route that reads or
// changes a workspace, its members, invitations, links, moves, audit trail and synced rows.
#pragma once

#include <optional>
#include <string>

#include "database.h"
#include "field_merge.h"

namespace quoma::service {

enum class WorkspaceAction {
  kSeeMembers,
  kManageMembers,  // change another member's role (never an owner's), remove a member
  kManageInvites,  // e-mail invitations and the invite link
  kLeave,
  kDelete,            // delete and restore the workspace
  kMoveOut,           // move a project or area out of the workspace
  kMoveIn,            // be the target of a move into the workspace
  kWriteRows,         // push any row of the synced tables
  kWriteOwnComments,  // push comments the user wrote
  kReadAudit,
};

// Whether `role` ("owner", "admin", "member" or "guest") may do `action`; an unknown role may do
// nothing.
bool role_allows(const std::string& role, WorkspaceAction action);

bool is_role(const std::string& role);
// The roles a member can be given or invited with: every role but the owner's.
bool is_grantable_role(const std::string& role);

// The user's role in a live (not deleted) workspace, or nothing for one that is not the user's.
std::optional<std::string> role_in(Database& db, const std::string& workspace_id,
                                   const std::string& user_id);

// Why a push may not be applied by a member with `role`, or nothing when it may: a role that
// may write rows pushes anything; one that may only write its own comments pushes comments whose
// stored and pushed authors are the user. A refused push applies nothing.
std::optional<std::string> push_refusal(Database& db, const std::string& workspace_id,
                                        const std::string& role, const std::string& user_id,
                                        const Json& changes);

}  // namespace quoma::service
