// Server notifications kept per user (assignments, mentions and the like) and each user's
// notification preferences.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.h"

namespace quoma::service {

struct InboxNotification {
  std::string id;
  std::string title;
  std::optional<std::string> body;
  std::optional<std::string> url;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> read_at;
};

struct NewNotification {
  std::string user_id;
  std::string title;
  std::optional<std::string> body;
  std::optional<std::string> url;
};

// Stores a notification for its user; answers its new id.
std::string add_notification(Database& db, const NewNotification& notification,
                             std::int64_t now_ms);

std::int64_t unread_notification_count(Database& db, const std::string& user_id);

// The user's `limit` newest notifications, newest first.
std::vector<InboxNotification> newest_notifications(Database& db, const std::string& user_id,
                                                    std::int64_t limit);

// Marks one of the user's notifications read (a read one keeps its first time); false when the
// user has no notification with that id.
bool mark_notification_read(Database& db, const std::string& user_id, const std::string& id,
                            std::int64_t now_ms);

void mark_all_notifications_read(Database& db, const std::string& user_id, std::int64_t now_ms);

bool email_digest_enabled(Database& db, const std::string& user_id);
void set_email_digest(Database& db, const std::string& user_id, bool enabled);

}  // namespace quoma::service
