/*
 * Turns a caller's role in a workspace into permission or a finished error response. When
 * require_role returns nothing, the response is already filled in and the handler must stop there.
 */
#include "workspace_access.h"

#include "audit_log.h"

namespace quoma::service {

void answer_workspace_not_found(Response& res) {
  send_error(res, 404, "workspace_not_found", "no such workspace of this account");
}

void refuse_access(ServiceState& state, const RequestSession& session,
                   const std::string& workspace_id, const std::string& reason, Response& res) {
  // The refusal is recorded before it is answered, under the id of the user who tried.
  record_audit_event(state.db,
                     {workspace_id, "access.denied", session.user.id, std::nullopt, std::nullopt,
                      std::nullopt, std::nullopt, Json{{"reason", reason}}},
                     state.clock.now_ms());
  send_json(res, 403, Json{{"error", "forbidden"}, {"message", reason}, {"reason", reason}});
}

std::optional<std::string> require_role(ServiceState& state, const RequestSession& session,
                                        const std::string& workspace_id, WorkspaceAction action,
                                        Response& res) {
  const auto role = role_in(state.db, workspace_id, session.user.id);
  // Without a role the answer is 404 rather than 403, so it does not tell an outsider that the
  // workspace exists.
  if (!role) {
    answer_workspace_not_found(res);
    return std::nullopt;
  }
  if (!role_allows(*role, action)) {
    refuse_access(state, session, workspace_id, "the role " + *role + " may not do this", res);
    return std::nullopt;
  }
  return role;
}

}  // namespace quoma::service
