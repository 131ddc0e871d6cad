// What the active workspace holds and what happened in it: the storage overview for every
// member, the audit trail for owners and admins.
#include <algorithm>

#include "clock.h"
#include "workspace_access.h"
#include "workspace_route_support.h"

namespace quoma::service {
namespace {

// The page size when the request names none, and the most it may ask for.
constexpr std::int64_t kAuditPageDefault = 50;
constexpr std::int64_t kAuditPageMost = 200;

// Adds up the stored objects of the active workspace in one grouped query, then derives the
// pressure level from the total. request_scope and require_role have already answered the request
// when they fail, so the handler just returns.
void overview(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const auto scope = request_scope(state, session, req, res);
  if (!scope) return;
  if (!require_role(state, session, *scope, WorkspaceAction::kSeeMembers, res)) return;
  // The cast is needed because PostgreSQL's SUM over BIGINT gives NUMERIC, while the loop reads an
  // integer.
  auto query = state.db.prepare(
      "SELECT kind, variant, CAST(COALESCE(SUM(size), 0) AS BIGINT), COUNT(*) FROM objects "
      "WHERE workspace_id = ? GROUP BY kind, variant");
  query.bind(1, *scope);
  std::int64_t attachments = 0;
  std::int64_t assets = 0;
  std::int64_t thumbnails = 0;
  while (query.step()) {
    // Any kind other than "assets" counts as an attachment, so the two sums together cover every
    // object.
    const std::string kind = query.text(0);
    (kind == "assets" ? assets : attachments) += query.integer(2);
    // Counts objects, not bytes; the bytes of thumbnails are already in the sums above.
    if (query.text(1) == "thumb") thumbnails += query.integer(3);
  }
  const std::int64_t total = attachments + assets;
  // Capped at 1.0, so a workspace at 130% of its quota reports ratio 1.0 and "exceeded". The tests
  // below run from the highest bound down: 0.85 fails the first two and gives "warning".
  const double ratio =
      std::min(1.0, static_cast<double>(total) / static_cast<double>(kStorageQuotaBytes));
  const char* level = ratio >= 1.0   ? "exceeded"
                      : ratio >= 0.9 ? "critical"
                      : ratio >= 0.8 ? "warning"
                                     : "ok";
  send_json(res, 200,
            Json{{"storage",
                  {{"quotaBytes", kStorageQuotaBytes},
                   {"totalBytes", total},
                   {"attachmentsBytes", attachments},
                   {"assetsBytes", assets},
                   {"thumbnailCount", thumbnails}}},
                 {"storagePressure", {{"level", level}, {"ratio", ratio}}}});
}

void audit_events(ServiceState& state, const Request& req, Response& res, RequestSession& session) {
  const auto scope = request_scope(state, session, req, res);
  if (!scope) return;
  if (!require_role(state, session, *scope, WorkspaceAction::kReadAudit, res)) return;
  std::int64_t limit = kAuditPageDefault;
  // The query text is wrapped in an object so that member_integer can apply the bounds 1 and 200
  // to it.
  if (req.has_param("limit")) {
    limit = member_integer(Json{{"limit", req.get_param_value("limit")}}, "limit",
                           kAuditPageDefault, 1, kAuditPageMost);
  }
  std::optional<AuditCursor> cursor;
  if (req.has_param("before")) {
    const auto before = ms_from_iso(req.get_param_value("before"));
    if (!before) {
      send_error(res, 400, "invalid_cursor", "before must be an ISO 8601 instant");
      return;
    }
    // Events may share a millisecond, so beforeId can narrow the position within that instant;
    // without it the cursor holds the time alone.
    cursor = AuditCursor{*before, std::nullopt};
    if (req.has_param("beforeId")) cursor->before_id = req.get_param_value("beforeId");
  }
  const AuditPage page = audit_page(state.db, *scope, cursor, limit);
  // Stays null when audit_page reports no further page, which tells the client to stop.
  Json next = nullptr;
  if (page.next) {
    next = {{"before", iso_from_ms(page.next->before_ms)},
            {"beforeId", page.next->before_id ? Json(*page.next->before_id) : Json(nullptr)}};
  }
  send_json(res, 200, Json{{"events", page.events}, {"nextCursor", next}});
}

}  // namespace

void register_workspace_report_routes(Router& server, ServiceState& state) {
  const std::string base = state.options.base_path;
  server.Get(base + "/v1/workspace/overview", workspace_read(state, overview));
  server.Get(base + "/v1/audit/events", workspace_read(state, audit_events));
}

}  // namespace quoma::service
