// The signed-in user's notification inbox: the unread count, the newest notifications, marking
// them read, and the notification preferences (the daily e-mail digest).
#include "http_support.h"
#include "notification_inbox.h"
#include "routes.h"

namespace quoma::service {
namespace {

// Serves the signed-in user's notifications and the e-mail digest setting. The user id comes from
// the session that the signed_in_read and signed_in_write wrappers supply, and not from the path
// or body. The read routes forbid caching, because the counts, read marks and settings they answer
// can be changed by the write routes here. Records are turned into JSON by small helpers, so the
// inbox and preference answers have one shape.
constexpr std::size_t kSmallBody = 16 * 1024;
constexpr std::int64_t kDefaultInboxPage = 20;
constexpr std::int64_t kMaxInboxPage = 50;

// read_at is sent as null while a notification is unread, but body and payload are left out when
// there is nothing to send, so clients must allow for their absence.
Json notification_json(const InboxNotification& notification) {
  Json json{{"id", notification.id},
            {"title", notification.title},
            {"created_at", iso_from_ms(notification.created_at)},
            {"read_at", notification.read_at ? Json(iso_from_ms(*notification.read_at)) : Json()}};
  if (notification.body) json["body"] = *notification.body;
  if (notification.url) json["payload"] = Json{{"url", *notification.url}};
  return json;
}

// Shared by GET and PATCH, so a change is answered in the form in which it is read.
Json preferences_json(ServiceState& state, const std::string& user_id) {
  return Json{{"settings", {{"email_digest", email_digest_enabled(state.db, user_id)}}}};
}

// The inbox page size of `?limit=`: 1 to 50, 20 when absent.
std::int64_t inbox_limit(const Request& req) {
  // The parameter is wrapped in a JSON object so that member_integer applies the default and the
  // bounds as it does for request bodies. The value stays a text here.
  Json query = Json::object();
  if (req.has_param("limit")) query["limit"] = req.get_param_value("limit");
  return member_integer(query, "limit", kDefaultInboxPage, 1, kMaxInboxPage);
}

// Changes the settings that are present and leaves the others alone.
void patch_preferences(ServiceState& state, const Request& req, Response& res,
                       const RequestSession& session) {
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  const auto settings = body->find("settings");
  if (settings == body->end() || !settings->is_object()) {
    send_error(res, 400, "invalid_request", "settings must be an object");
    return;
  }
  // A missing email_digest is not an error: nothing is written and the current settings are
  // answered.
  const auto digest = settings->find("email_digest");
  if (digest != settings->end()) {
    // Tested before get<bool>, which would throw on another type.
    if (!digest->is_boolean()) {
      send_error(res, 400, "invalid_request", "settings.email_digest must be true or false");
      return;
    }
    set_email_digest(state.db, session.user.id, digest->get<bool>());
  }
  // Read again from the database, so the answer shows what is stored.
  send_json(res, 200, preferences_json(state, session.user.id));
}

}  // namespace

// The handlers refer to state, which must outlive the router.
void register_notification_routes(Router& server, ServiceState& state) {
  const std::string base = state.options.base_path + "/auth/notifications";

  server.Get(base + "/unread-count",
             signed_in_read(state, [&state](const auto&, auto& res, auto& session) {
               res.set_header("Cache-Control", "no-store");
               send_json(
                   res, 200,
                   Json{{"unread_count", unread_notification_count(state.db, session.user.id)}});
             }));

  server.Get(
      base + "/inbox", signed_in_read(state, [&state](const auto& req, auto& res, auto& session) {
        const std::int64_t limit = inbox_limit(req);
        Json items = Json::array();
        for (const auto& notification : newest_notifications(state.db, session.user.id, limit)) {
          items.push_back(notification_json(notification));
        }
        res.set_header("Cache-Control", "no-store");
        // The count covers the whole inbox and not just this page: with a limit of 20, an answer
        // can hold 20 items and an unread_count of 35.
        send_json(res, 200,
                  Json{{"items", items},
                       {"unread_count", unread_notification_count(state.db, session.user.id)}});
      }));

  server.Patch(base + R"(/([^/]+)/read)",
               signed_in_write(state, [&state](const auto& req, auto& res, auto& session) {
                 // The user id goes along with the notification id, so the change can be confined
                 // to the caller's own inbox; no match gives 404.
                 if (!mark_notification_read(state.db, session.user.id, path_param(req, 0),
                                             state.clock.now_ms())) {
                   send_error(res, 404, "not_found", "no such notification");
                   return;
                 }
                 send_json(res, 200, Json{{"ok", true}});
               }));

  server.Post(base + "/read-all",
              signed_in_write(state, [&state](const auto&, auto& res, auto& session) {
                // Nothing is checked afterwards, so an inbox without unread notifications is
                // answered with ok as well.
                mark_all_notifications_read(state.db, session.user.id, state.clock.now_ms());
                send_json(res, 200, Json{{"ok", true}});
              }));

  server.Get(base + "/preferences",
             signed_in_read(state, [&state](const auto&, auto& res, auto& session) {
               res.set_header("Cache-Control", "no-store");
               send_json(res, 200, preferences_json(state, session.user.id));
             }));

  server.Patch(base + "/preferences",
               signed_in_write(state, [&state](const auto& req, auto& res, auto& session) {
                 patch_preferences(state, req, res, session);
               }));
}

}  // namespace quoma::service
