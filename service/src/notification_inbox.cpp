/*
 * Keeps the inbox in the notifications table and the digest choice in notification_preferences,
 * with no state in memory. A row is unread while its read_at is null; the two marking functions
 * fill that column, and the unread count looks at nothing else.
 */
#include "notification_inbox.h"

#include "crypto.h"

namespace quoma::service {
namespace {

constexpr std::size_t kIdBytes = 16;

// Keeps a missing value apart from an empty one: SQL NULL becomes nullopt, while "" stays an empty
// text.
std::optional<std::string> optional_text(const Statement& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  return row.text(column);
}

}  // namespace

std::string add_notification(Database& db, const NewNotification& notification,
                             std::int64_t now_ms) {
  const std::string id = random_hex(kIdBytes);
  auto insert = db.prepare(
      "INSERT INTO notifications (id, user_id, title, body, url, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)");
  // read_at is not among the inserted columns, so a new row counts as unread only as long as that
  // column defaults to null.
  insert.bind(1, id).bind(2, notification.user_id).bind(3, notification.title);
  insert.bind(4, notification.body);
  insert.bind(5, notification.url);
  insert.bind(6, now_ms).run();
  return id;
}

std::int64_t unread_notification_count(Database& db, const std::string& user_id) {
  auto count =
      db.prepare("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND read_at IS NULL");
  count.bind(1, user_id);
  // COUNT(*) gives a row even when nothing matches, so a user without notifications gets 0 from
  // the query itself.
  return count.step() ? count.integer(0) : 0;
}

// Rows with the same created_at fall back to rowid, which puts the later insert first: rowids 7
// and 8 stored in the same millisecond come out as 8, 7. SQLite reads a negative LIMIT as no
// limit, so the caller must pass a sensible one.
std::vector<InboxNotification> newest_notifications(Database& db, const std::string& user_id,
                                                    std::int64_t limit) {
  auto rows = db.prepare(
      "SELECT id, title, body, url, created_at, read_at FROM notifications WHERE user_id = ? "
      "ORDER BY created_at DESC, rowid DESC LIMIT ?");
  rows.bind(1, user_id).bind(2, limit);
  std::vector<InboxNotification> found;
  while (rows.step()) {
    InboxNotification notification{rows.text(0),           rows.text(1),    optional_text(rows, 2),
                                   optional_text(rows, 3), rows.integer(4), std::nullopt};
    if (!rows.is_null(5)) notification.read_at = rows.integer(5);
    found.push_back(std::move(notification));
  }
  return found;
}

bool mark_notification_read(Database& db, const std::string& user_id, const std::string& id,
                            std::int64_t now_ms) {
  // Ownership is looked up separately because an update that changes no row could mean either a
  // foreign id or a notification already read. The update below can then go by id alone, and a
  // repeated call still answers true.
  auto owned = db.prepare("SELECT 1 FROM notifications WHERE id = ? AND user_id = ?");
  owned.bind(1, id).bind(2, user_id);
  if (!owned.step()) return false;
  db.prepare("UPDATE notifications SET read_at = ? WHERE id = ? AND read_at IS NULL")
      .bind(1, now_ms)
      .bind(2, id)
      .run();
  return true;
}

void mark_all_notifications_read(Database& db, const std::string& user_id, std::int64_t now_ms) {
  db.prepare("UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL")
      .bind(1, now_ms)
      .bind(2, user_id)
      .run();
}

// A user who never made a choice has no row, which counts as switched off.
bool email_digest_enabled(Database& db, const std::string& user_id) {
  auto row = db.prepare("SELECT email_digest FROM notification_preferences WHERE user_id = ?");
  row.bind(1, user_id);
  return row.step() && row.integer(0) != 0;
}

// The first choice inserts a row and later ones overwrite it; the conflict clause needs a unique
// constraint on user_id.
void set_email_digest(Database& db, const std::string& user_id, bool enabled) {
  db.prepare(
        "INSERT INTO notification_preferences (user_id, email_digest) VALUES (?, ?) "
        "ON CONFLICT(user_id) DO UPDATE SET email_digest = excluded.email_digest")
      .bind(1, user_id)
      .bind(2, std::int64_t{enabled ? 1 : 0})
      .run();
}

}  // namespace quoma::service
