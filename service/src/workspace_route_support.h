// Pieces the workspace routes share: the audit record of a call, the session answer after a
// change, the change-stream call to a workspace's members and the adapters of handlers.
#pragma once

#include <cstddef>
#include <string>

#include "audit_log.h"
#include "http_support.h"
#include "router.h"

namespace quoma::service {

inline constexpr std::size_t kWorkspaceCallBody = 64 * 1024;

// An id sent in a body or path: not empty and at most 200 bytes.
bool plausible_id(const std::string& id);

void audit(ServiceState& state, const AuditEvent& event);
// An event that names no target.
void audit(ServiceState& state, const std::string& workspace_id, const char* type,
           const std::string& actor);

// The session answer with the user as stored now (a call may have changed the active workspace).
Json fresh_session_answer(ServiceState& state, const RequestSession& session);

// Tells the members' change streams that the workspace changed.
void notify_members(ServiceState& state, const std::string& workspace_id);

using WorkspaceHandler = void (*)(ServiceState&, const Request&, Response&, RequestSession&);

// A read or a write (with its CSRF token) of a signed-in caller.
Router::Handler workspace_read(ServiceState& state, WorkspaceHandler handler);
Router::Handler workspace_write(ServiceState& state, WorkspaceHandler handler);

// Members, invitations, the invite link and joining.
void register_membership_routes(Router& server, ServiceState& state);
// The storage overview and the audit trail of the active workspace.
void register_workspace_report_routes(Router& server, ServiceState& state);

}  // namespace quoma::service
