// The role check of a request on one workspace: the caller's role there, or the refusal answered
// (404 for a workspace that is not the caller's, 403 below the role the action needs, the latter
// recorded in the workspace's audit trail).
#pragma once

#include <optional>
#include <string>

#include "http_support.h"
#include "workspace_roles.h"

namespace quoma::service {

std::optional<std::string> require_role(ServiceState& state, const RequestSession& session,
                                        const std::string& workspace_id, WorkspaceAction action,
                                        Response& res);

// Answers 404 for a workspace that is not one of the caller's live workspaces.
void answer_workspace_not_found(Response& res);

// Answers 403 for a refused action, its reason in `reason` as a refused deletion carries it, and
// records it in the workspace's audit trail.
void refuse_access(ServiceState& state, const RequestSession& session,
                   const std::string& workspace_id, const std::string& reason, Response& res);

}  // namespace quoma::service
