/*
 * Writes workspace audit events and reads them back newest first, a page at a time.
 * record_audit_event adds one row, and audit_page turns rows into JSON and returns the cursor from
 * which the next call goes on. The order is by time and then by id, and the cursor conditions, the
 * sorting and the top-up of a page's last millisecond all depend on that same order. ms_from_iso
 * is separate: it turns a written instant into the milliseconds such a cursor holds.
 */
#include "audit_log.h"

#include <cctype>
#include <ctime>

#include "clock.h"
#include "crypto.h"

namespace quoma::service {
namespace {

constexpr std::size_t kIdBytes = 16;

Json text_or_null(const Statement& row, int column) {
  return row.is_null(column) ? Json(nullptr) : Json(row.text(column));
}

Json event_json(const Statement& row) {
  Json metadata = nullptr;
  // Unreadable metadata parses to a discarded value, which becomes null below, so one bad row does
  // not spoil the whole page.
  if (!row.is_null(8)) metadata = Json::parse(row.text(8), nullptr, false);
  return Json{{"id", row.text(0)},
              {"type", row.text(1)},
              {"occurredAt", iso_from_ms(row.integer(2))},
              {"actorUserId", text_or_null(row, 3)},
              {"targetUserId", text_or_null(row, 4)},
              {"targetEmail", text_or_null(row, 5)},
              {"requestId", nullptr},
              {"beforeRole", text_or_null(row, 6)},
              {"afterRole", text_or_null(row, 7)},
              {"metadata", metadata.is_discarded() ? Json(nullptr) : metadata}};
}

// Ends inside the WHERE clause so that callers can add conditions and an order. event_json reads
// the columns by position.
constexpr const char* kEventColumns =
    "SELECT id, type, occurred_at, actor_user_id, target_user_id, target_email, before_role, "
    "after_role, metadata FROM audit_events WHERE workspace_id = ? ";

// Must pass before number is called on the same range, since std::stoi throws on text without
// digits.
bool digits(const std::string& text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

int number(const std::string& text, std::size_t at, std::size_t count) {
  return std::stoi(text.substr(at, count));
}

}  // namespace

// The id is random, so events of one millisecond are ordered among themselves by chance, but in
// the same way on each read. Empty metadata is stored as SQL NULL and not as the text "null".
void record_audit_event(Database& db, const AuditEvent& event, std::int64_t now_ms) {
  db.prepare(
        "INSERT INTO audit_events(id, workspace_id, type, occurred_at, actor_user_id, "
        "target_user_id, target_email, before_role, after_role, metadata) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(1, random_hex(kIdBytes))
      .bind(2, event.workspace_id)
      .bind(3, event.type)
      .bind(4, now_ms)
      .bind(5, event.actor_user_id)
      .bind(6, event.target_user_id)
      .bind(7, event.target_email)
      .bind(8, event.before_role)
      .bind(9, event.after_role)
      .bind(10, event.metadata.is_null() ? std::optional<std::string>()
                                         : std::optional<std::string>(compact_text(event.metadata)))
      .run();
}

AuditPage audit_page(Database& db, const std::string& workspace_id,
                     const std::optional<AuditCursor>& cursor, std::int64_t limit) {
  std::string sql = kEventColumns;
  if (cursor && cursor->before_id) {
    sql += "AND (occurred_at < ? OR (occurred_at = ? AND id < ?)) ";
  } else if (cursor) {
    sql += "AND occurred_at < ? ";
  }
  sql += "ORDER BY occurred_at DESC, id DESC LIMIT ?";
  auto query = db.prepare(sql);
  int index = 1;
  query.bind(index++, workspace_id);
  if (cursor) {
    query.bind(index++, cursor->before_ms);
    if (cursor->before_id) {
      query.bind(index++, cursor->before_ms);
      query.bind(index++, *cursor->before_id);
    }
  }
  // One row more than asked for shows whether anything follows: with a limit of 50, a 51st row
  // only sets the flag and is not added.
  query.bind(index, limit + 1);
  AuditPage page;
  std::int64_t last_ms = 0;
  std::string last_id;
  bool more = false;
  while (query.step()) {
    if (static_cast<std::int64_t>(page.events.size()) == limit) {
      more = true;
      break;
    }
    page.events.push_back(event_json(query));
    last_ms = query.integer(2);
    last_id = query.text(0);
  }
  // With a limit of 2 and events (9, c), (5, b), (5, a), (3, d), the loop takes c and b and sees a
  // third row. The query below adds a, and the next page starts after (5, a) with d.
  if (more) {
    // The rest of the last event's millisecond joins this page.
    auto rest =
        db.prepare(std::string(kEventColumns) + "AND occurred_at = ? AND id < ? ORDER BY id DESC");
    rest.bind(1, workspace_id).bind(2, last_ms).bind(3, last_id);
    while (rest.step()) {
      page.events.push_back(event_json(rest));
      // Moved along so that the cursor names the last event really on the page.
      last_id = rest.text(0);
    }
    page.next = AuditCursor{last_ms, last_id};
  }
  return page;
}

std::optional<std::int64_t> ms_from_iso(const std::string& text) {
  // The length is tested before single characters are read, which keeps every index up to 18
  // within the text.
  if (!digits(text, 0, 4) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2) ||
      text[7] != '-' || !digits(text, 8, 2) || (text[10] != 'T' && text[10] != ' ') ||
      !digits(text, 11, 2) || text[13] != ':' || !digits(text, 14, 2) || text[16] != ':' ||
      !digits(text, 17, 2)) {
    return std::nullopt;
  }
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so January 2026 is stored as 126 and 0.
  parts.tm_year = number(text, 0, 4) - 1900;
  parts.tm_mon = number(text, 5, 2) - 1;
  parts.tm_mday = number(text, 8, 2);
  parts.tm_hour = number(text, 11, 2);
  parts.tm_min = number(text, 14, 2);
  parts.tm_sec = number(text, 17, 2);
  // Second 60 is let through for leap seconds; timegm carries it into the next minute.
  if (parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 ||
      parts.tm_min > 59 || parts.tm_sec > 60) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::int64_t millis = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    std::int64_t scale = 100;
    const std::size_t start = at;
    // Each digit weighs a tenth of the one before: ".5" gives 500 and ".678" gives 600 + 70 + 8.
    // After the third digit the scale is 0, so finer digits are read but add nothing.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      millis += (text[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    if (at == start) return std::nullopt;
  }
  std::int64_t offset_minutes = 0;
  if (at < text.size() && text[at] == 'Z') {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    if (!digits(text, at + 1, 2) || at + 6 > text.size() || text[at + 3] != ':' ||
        !digits(text, at + 4, 2)) {
      return std::nullopt;
    }
    offset_minutes = number(text, at + 1, 2) * 60 + number(text, at + 4, 2);
    if (text[at] == '-') offset_minutes = -offset_minutes;
    at += 6;
  }
  // Anything left over makes the text invalid. With neither "Z" nor an offset, the time is taken
  // as UTC.
  if (at != text.size()) return std::nullopt;
  // timegm reads the parts as UTC whatever the process's time zone is, which mktime would not.
  const std::int64_t seconds = timegm(&parts);
  // A zone ahead of UTC has its offset taken off: 03:04:05+02:00 is 120 minutes ahead and gives
  // 01:04:05 UTC.
  return (seconds - offset_minutes * 60) * 1000 + millis;
}

}  // namespace quoma::service
