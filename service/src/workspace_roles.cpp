/*
 * Looks up what a workspace role may do in one constant table and reads a user's role from the
 * database. The role text from role_in can be handed to role_allows, which answers for one action,
 * or to push_refusal, which judges a whole batch of changes with the same table. An unknown role,
 * or an action without a table row, is refused.
 */
#include "workspace_roles.h"

#include <array>
#include <utility>

#include "sync_feed.h"

namespace quoma::service {
namespace {

// A role's position here is its column in kTable, so a reordered or inserted name needs the same
// change in each by_role array.
constexpr std::array<const char*, 4> kRoles = {"owner", "admin", "member", "guest"};

struct Rights {
  WorkspaceAction action;
  std::array<bool, 4> by_role;  // in the order of kRoles
};

// clang-format off
constexpr std::array<Rights, 10> kTable = {{
    //                                       owner  admin  member guest
    {WorkspaceAction::kSeeMembers,        {{true,  true,  true,  true }}},
    {WorkspaceAction::kManageMembers,     {{true,  true,  false, false}}},
    {WorkspaceAction::kManageInvites,     {{true,  true,  false, false}}},
    {WorkspaceAction::kLeave,             {{false, true,  true,  true }}},
    {WorkspaceAction::kDelete,            {{true,  false, false, false}}},
    {WorkspaceAction::kMoveOut,           {{true,  true,  false, false}}},
    {WorkspaceAction::kMoveIn,            {{true,  true,  true,  false}}},
    {WorkspaceAction::kWriteRows,         {{true,  true,  true,  false}}},
    {WorkspaceAction::kWriteOwnComments,  {{true,  true,  true,  true }}},
    {WorkspaceAction::kReadAudit,         {{true,  true,  false, false}}},
}};
// clang-format on

std::optional<std::size_t> role_index(const std::string& role) {
  for (std::size_t i = 0; i < kRoles.size(); ++i) {
    if (role == kRoles[i]) return i;
  }
  return std::nullopt;
}

// A missing or non-string author gives an empty string instead of an error, so such a comment does
// not match a non-empty user id.
std::string author_of(const Json& data) {
  const auto author = data.find("authorId");
  return author != data.end() && author->is_string() ? author->get<std::string>() : std::string();
}

}  // namespace

bool role_allows(const std::string& role, WorkspaceAction action) {
  const auto index = role_index(role);
  if (!index) return false;
  // For "member" the index is 2, so kMoveIn reads true and kMoveOut reads false.
  for (const auto& rights : kTable) {
    if (rights.action == action) return rights.by_role[*index];
  }
  return false;
}

bool is_role(const std::string& role) { return role_index(role).has_value(); }

bool is_grantable_role(const std::string& role) { return is_role(role) && role != "owner"; }

std::optional<std::string> role_in(Database& db, const std::string& workspace_id,
                                   const std::string& user_id) {
  // The join is there for deleted_at, which is stored on the workspace and not on the membership.
  auto query = db.prepare(
      "SELECT m.role FROM members m JOIN workspaces w ON w.id = m.workspace_id "
      "WHERE m.workspace_id = ? AND m.user_id = ? AND w.deleted_at IS NULL");
  query.bind(1, workspace_id).bind(2, user_id);
  if (!query.step()) return std::nullopt;
  return query.text(0);
}

std::optional<std::string> push_refusal(Database& db, const std::string& workspace_id,
                                        const std::string& role, const std::string& user_id,
                                        const Json& changes) {
  if (role_allows(role, WorkspaceAction::kWriteRows)) return std::nullopt;
  if (!role_allows(role, WorkspaceAction::kWriteOwnComments)) {
    return "this role may not change the workspace";
  }
  // The first refused change ends the check. Each change must already hold a table, an id and
  // data, since they are read here without a test.
  for (const auto& change : changes) {
    const std::string table = change["table"].get<std::string>();
    if (table != "comments") return "this role may only write its own comments";
    const auto stored = stored_row(db, workspace_id, table, change["id"].get<std::string>());
    // Checking the pushed author alone would let a guest overwrite another member's comment by
    // sending their own id as its author. A new comment has no stored row, so only its pushed
    // author counts.
    if (author_of(change["data"]) != user_id || (stored && author_of(*stored) != user_id)) {
      return "this role may only write its own comments";
    }
  }
  return std::nullopt;
}

}  // namespace quoma::service
