/*
 * Builds the JSON record that tells a client whether it is signed in. The signed-in form reads the
 * user's workspaces from the database and takes the rest from the request's session, the service
 * state and constants; the signed-out form carries just the flag and the CSRF header's name.
 */
#include "session_answer.h"

#include "workspaces.h"

namespace quoma::service {
namespace {

Json optional_json(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json signed_in_answer(ServiceState& state, const RequestSession& session) {
  const User& user = session.user;
  Json workspaces = Json::array();
  // Stays null when the active workspace id matches none of the user's workspaces.
  Json active = nullptr;
  for (const auto& workspace : workspaces_of(state.db, user.id)) {
    Json record = workspace_json(workspace);
    // Copied before the next line moves the record away.
    if (workspace.id == user.active_workspace_id) active = record;
    workspaces.push_back(std::move(record));
  }
  Json avatar_url = nullptr;
  // The version in the query gives each avatar version its own URL, so a cached older picture is
  // not shown for a newer one.
  if (user.has_avatar) {
    avatar_url =
        state.url + "/auth/avatar/" + user.id + "?v=" + std::to_string(user.avatar_version);
  }
  return Json{{"loggedIn", true},
              {"userId", user.id},
              {"workspaceId", user.active_workspace_id},
              {"workspaces", workspaces},
              {"activeWorkspace", active},
              {"storageQuotaBytes", kStorageQuotaBytes},
              {"displayName", optional_json(user.display_name)},
              {"email", user.email},
              {"gender", optional_json(user.gender)},
              {"avatarUrl", avatar_url},
              {"accountsProfileUrl", nullptr},
              {"accountClosureUrl", nullptr},
              {"csrfToken", Accounts::csrf_token(session.session)},
              {"csrfHeader", kCsrfHeader},
              {"usageRecords", "account"},
              {"workMountIds", user.work_mount_ids},
              {"favorites", user.favorites}};
}

Json signed_out_answer() { return Json{{"loggedIn", false}, {"csrfHeader", kCsrfHeader}}; }

}  // namespace quoma::service
