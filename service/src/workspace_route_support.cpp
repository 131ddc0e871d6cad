/*
 * Helpers around the workspace handlers: they stamp audit events with the service clock, rebuild
 * the session answer, wake the members' streams and wrap plain handler functions for the router.
 */
#include "workspace_route_support.h"

#include "session_answer.h"
#include "workspaces.h"

namespace quoma::service {
namespace {

constexpr std::size_t kMaxIdBytes = 200;

}  // namespace

bool plausible_id(const std::string& id) { return !id.empty() && id.size() <= kMaxIdBytes; }

void audit(ServiceState& state, const AuditEvent& event) {
  record_audit_event(state.db, event, state.clock.now_ms());
}

void audit(ServiceState& state, const std::string& workspace_id, const char* type,
           const std::string& actor) {
  audit(state, {workspace_id, type, actor, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                nullptr});
}

Json fresh_session_answer(ServiceState& state, const RequestSession& session) {
  // Works on a copy, so the request's own session keeps its user. If the user is no longer found,
  // the answer falls back to the one loaded with the request.
  RequestSession fresh = session;
  if (auto user = state.accounts.user_by_id(session.user.id)) fresh.user = *user;
  return signed_in_answer(state, fresh);
}

void notify_members(ServiceState& state, const std::string& workspace_id) {
  // Members are read at the time of the call, so a user removed beforehand is not told.
  state.streams.notify_changed(member_ids(state.db, workspace_id), workspace_id);
}

Router::Handler workspace_read(ServiceState& state, WorkspaceHandler handler) {
  // The handler is copied into the closure but the state is held by reference, so it must outlive
  // the router.
  return signed_in_read(
      state, [&state, handler](const Request& req, Response& res, RequestSession& session) {
        handler(state, req, res, session);
      });
}

Router::Handler workspace_write(ServiceState& state, WorkspaceHandler handler) {
  return signed_in_write(
      state, [&state, handler](const Request& req, Response& res, RequestSession& session) {
        handler(state, req, res, session);
      });
}

}  // namespace quoma::service
