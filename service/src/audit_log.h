// The audit trail of each workspace: who changed its membership, roles, invitations, links,
// shared lists, moves and its deletion, and which accesses were refused. Read newest first, in
// pages ordered by (time, id), so that events of the same millisecond are neither skipped nor
// repeated between pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database.h"
#include "field_merge.h"

namespace quoma::service {

struct AuditEvent {
  std::string workspace_id;
  std::string type;  // dotted, e.g. "workspace.member.role_changed"
  std::optional<std::string> actor_user_id;
  std::optional<std::string> target_user_id;
  std::optional<std::string> target_email;
  std::optional<std::string> before_role;
  std::optional<std::string> after_role;
  Json metadata = nullptr;
};

void record_audit_event(Database& db, const AuditEvent& event, std::int64_t now_ms);

struct AuditCursor {
  std::int64_t before_ms = 0;
  // The id of the last event shown at `before_ms`; without it every event at that millisecond
  // is taken as shown.
  std::optional<std::string> before_id;
};

struct AuditPage {
  Json events = Json::array();
  // Where the next page starts; nothing when this page is the last.
  std::optional<AuditCursor> next;
};

// At most `limit` events before the cursor (or the newest ones), newest first. A page whose last
// event shares its millisecond with further events is extended to all of them, so that a next
// page asked for with the time alone starts after that millisecond without skipping any.
AuditPage audit_page(Database& db, const std::string& workspace_id,
                     const std::optional<AuditCursor>& cursor, std::int64_t limit);

// The millisecond of an ISO 8601 instant in UTC ("2026-01-02T03:04:05.678Z", fraction and "Z"
// optional, or an offset "+hh:mm"), or nothing.
std::optional<std::int64_t> ms_from_iso(const std::string& text);

}  // namespace quoma::service
