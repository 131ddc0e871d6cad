// Test control under /__test/: only registered with --test-control and only answered to
// loopback peers. It lets tests read sign-in mails, make users and sessions without the UI,
// move the clock, change epochs and minimum builds, inject faults, seed or dump the feed, seed
// notifications and audit events, and read invitation mails.
#include "audit_log.h"
#include "http_support.h"
#include "notification_inbox.h"
#include "routes.h"
#include "sync_feed.h"
#include "text_rules.h"
#include "usage_events.h"
#include "workspaces.h"

namespace quoma::service {
namespace {

// Gives tests direct control over the running service through routes that act on the shared
// ServiceState. Each handler is wrapped by loopback_json, which turns away other peers, merges
// body and request parameters into one JSON value and holds the database lock while the handler
// runs. Small lookup helpers then find the user or workspace that the request names. Changes made
// here, such as a new epoch, minimum build or clock offset, act on the same objects that the
// ordinary routes use.
constexpr std::size_t kMaxBody = 8 * 1024 * 1024;

using Handler = std::function<void(const Json&, Response&)>;

Router::Handler loopback_json(ServiceState& state, Handler handler) {
  return [&state, handler](const Request& req, Response& res) {
    if (req.remote_addr != "127.0.0.1") {
      send_error(res, 403, "forbidden", "test control answers loopback only");
      return;
    }
    Json body = Json::object();
    // An empty body is allowed and leaves an empty object, which is how the GET routes work: their
    // input comes from the parameters alone.
    if (!req.body.empty()) {
      auto parsed = json_body(req, res, kMaxBody);
      if (!parsed) return;
      body = std::move(*parsed);
    }
    // Parameters are written after the body, so one with the same name replaces the body's member.
    // With email "a" in the body and email=b in the query, the handler sees "b".
    for (const auto& [name, value] : req.params) body[name] = value;
    // Held until the handler returns, which is why the handlers below use state.db without locking
    // it themselves.
    auto lock = state.db.lock();
    handler(body, res);
  };
}

// Sends the 404 itself when nobody matches, so a caller must return at once on an empty result and
// not answer again. The address is normalised first, as in the route that creates users, so both
// look up the same form.
std::optional<User> user_named(ServiceState& state, const Json& body, Response& res) {
  const std::string email = normalize_email(member_text(body, "email"));
  auto user = state.accounts.user_by_email(email);
  if (!user) send_error(res, 404, "not_found", "no such user");
  return user;
}

// A workspaceId that is present wins, even over a given email; otherwise the user's active
// workspace is taken. An unknown user yields an empty string and no answer is sent, unlike
// user_named, so the caller decides what that means.
std::string workspace_named(ServiceState& state, const Json& body) {
  if (body.contains("workspaceId")) return member_text(body, "workspaceId");
  const auto user = state.accounts.user_by_email(normalize_email(member_text(body, "email")));
  return user ? user->active_workspace_id : std::string();
}

// The match is exact and case-sensitive: "admin" passes, while "Admin" and an empty role do not.
bool valid_role(const std::string& role) {
  return role == "owner" || role == "admin" || role == "member" || role == "guest";
}

}  // namespace

void register_test_control_routes(Router& server, ServiceState& state) {
  // Gives each POST route the same body limit that loopback_json applies when parsing. Holding
  // server by reference is fine because this helper is only called during registration.
  const auto post = [&server](const std::string& pattern, Router::Handler handler) {
    server.Post(pattern, std::move(handler), kMaxBody);
  };
  server.Get("/__test/health", loopback_json(state, [](const Json&, auto& res) {
               send_json(res, 200, Json{{"ok", true}});
             }));

  server.Get(
      "/__test/mail", loopback_json(state, [&state](const Json& body, auto& res) {
        Json messages = Json::array();
        // The address is normalised before the outbox lookup, so a test may spell it as a person
        // would type it.
        for (const auto& m :
             state.outbox.for_address(normalize_email(member_text(body, "email")))) {
          messages.push_back({{"to", m.to}, {"code", m.code}, {"sentAt", iso_from_ms(m.sent_at)}});
        }
        send_json(res, 200, Json{{"messages", messages}});
      }));

  post(
      "/__test/users", loopback_json(state, [&state](const Json& body, auto& res) {
        const std::string email = normalize_email(member_text(body, "email"));
        if (!plausible_email(email)) {
          send_error(res, 400, "email_invalid", "a valid e-mail address is required");
          return;
        }
        auto user = state.accounts.user_by_email(email);
        // Creates the user only when the address is new, so repeating a call returns the same user
        // and workspace instead of failing.
        if (!user) user = state.accounts.create_user({email, kConsentVersion, {}, {}});
        // Without displayName an existing name stays as it is; with it, the name is changed for an
        // old user too.
        if (body.contains("displayName")) {
          state.accounts.set_display_name(user->id, member_text(body, "displayName"));
        }
        send_json(res, 200, Json{{"userId", user->id}, {"workspaceId", user->active_workspace_id}});
      }));

  post("/__test/sessions", loopback_json(state, [&state](const Json& body, auto& res) {
         const auto user = user_named(state, body, res);
         if (!user) return;
         // Starts a session directly, with no mailed code involved. The kind falls back to
         // "native" when the body names none.
         const Session session =
             state.accounts.create_session(user->id, member_text(body, "kind", "native"));
         // Returns the CSRF token next to the session token, so a test can call the routes that
         // check both.
         send_json(res, 200,
                   Json{{"userId", user->id},
                        {"workspaceId", user->active_workspace_id},
                        {"token", session.token},
                        {"expiresAt", iso_from_ms(session.expires_at)},
                        {"csrfToken", Accounts::csrf_token(session)}});
       }));

  post("/__test/notifications", loopback_json(state, [&state](const Json& body, auto& res) {
         const auto user = user_named(state, body, res);
         if (!user) return;
         const std::string title = member_text(body, "title");
         if (title.empty()) {
           send_error(res, 400, "invalid_request", "a title is required");
           return;
         }
         // Turns empty text into an absent value, so "url": "" stores the same as leaving url out.
         auto optional_member = [&body](const char* name) -> std::optional<std::string> {
           const std::string text = member_text(body, name);
           if (text.empty()) return std::nullopt;
           return text;
         };
         // Stamped with the service clock, so an offset set through the clock route shows in the
         // notification's time.
         const std::string id = add_notification(
             state.db, {user->id, title, optional_member("body"), optional_member("url")},
             state.clock.now_ms());
         send_json(res, 200, Json{{"id", id}});
       }));

  post("/__test/csrf/rotate", loopback_json(state, [&state](const Json& body, auto& res) {
         const auto user = user_named(state, body, res);
         if (!user) return;
         // Rotation goes by user id and not by a single session, so the caller does not name a
         // token.
         state.accounts.rotate_csrf(user->id);
         send_json(res, 200, Json{{"ok", true}});
       }));

  post("/__test/epoch", loopback_json(state, [&state](const Json& body, auto& res) {
         const std::string workspace = workspace_named(state, body);
         if (!workspace_exists(state.db, workspace)) {
           send_error(res, 404, "not_found", "no such workspace");
           return;
         }
         // After the bump, a pull that still sends the old epoch gets the reset answer. The reply
         // reads the epoch again afterwards, so it carries the new value.
         bump_epoch(state.db, workspace, member_boolean(body, "replaceData", false));
         send_json(res, 200, Json{{"epoch", workspace_epoch(state.db, workspace)}});
       }));

  post("/__test/min-build", loopback_json(state, [&state](const Json& body, auto& res) {
         // Takes effect on the next push or pull, which compares the client's build with this
         // value and answers 426 when it is too low.
         state.min_build.set(member_text(body, "build"));
         send_json(res, 200, Json{{"ok", true}});
       }));

  post("/__test/sign-in-limits", loopback_json(state, [&state](const Json& body, auto& res) {
         // Starts from the limits in force, so a member left out of the body keeps its current
         // value.
         SignInLimits limits = state.sign_in.limits();
         // Runs before the single members are read, so those can still override it: {"off": true,
         // "codeRequests": 5} sets the lockout count to 0 but code requests to 5.
         if (member_boolean(body, "off", false)) {
           limits.failures_before_lockout = 0;
           limits.code_requests = 0;
         }
         // 31 days are 2678400000 ms, more than a 32-bit int can hold; the LL suffix makes the
         // multiplication run in 64 bits.
         constexpr std::int64_t kLongest = 31LL * 24 * 3600 * 1000;
         // The two counts may be 0, while the durations below start at 1 ms. The upper bound of
         // 1000000 fits an int, as the cast needs.
         limits.failures_before_lockout = static_cast<int>(member_integer(
             body, "failuresBeforeLockout", limits.failures_before_lockout, 0, 1000000));
         limits.first_lockout_ms =
             member_integer(body, "firstLockoutMs", limits.first_lockout_ms, 1, kLongest);
         limits.max_lockout_ms =
             member_integer(body, "maxLockoutMs", limits.max_lockout_ms, 1, kLongest);
         limits.failure_window_ms =
             member_integer(body, "failureWindowMs", limits.failure_window_ms, 1, kLongest);
         limits.code_requests = static_cast<int>(
             member_integer(body, "codeRequests", limits.code_requests, 0, 1000000));
         limits.request_window_ms =
             member_integer(body, "requestWindowMs", limits.request_window_ms, 1, kLongest);
         state.sign_in.set_limits(limits);
         send_json(res, 200,
                   Json{{"failuresBeforeLockout", limits.failures_before_lockout},
                        {"firstLockoutMs", limits.first_lockout_ms},
                        {"maxLockoutMs", limits.max_lockout_ms},
                        {"failureWindowMs", limits.failure_window_ms},
                        {"codeRequests", limits.code_requests},
                        {"requestWindowMs", limits.request_window_ms}});
       }));

  post("/__test/clock", loopback_json(state, [&state](const Json& body, auto& res) {
         // A call without offsetMs passes an offset of 0. The reply reads the clock after the
         // change, so the test sees the time the service now works with.
         state.clock.set_offset_ms(member_integer(body, "offsetMs", 0));
         send_json(res, 200, Json{{"now", iso_from_ms(state.clock.now_ms())}});
       }));

  post("/__test/faults", loopback_json(state, [&state](const Json& body, auto& res) {
         // The values follow the field order of FaultRule, so reordering its fields would silently
         // mix them up. With only a path given, the rule covers one GET with status 0, no hang and
         // no drop. A hang may last up to 600000 ms, which is ten minutes.
         FaultRule rule{member_text(body, "method", "GET"),
                        member_text(body, "path"),
                        static_cast<int>(member_integer(body, "count", 1, 0, 1000000)),
                        static_cast<int>(member_integer(body, "status", 0, 0, 599)),
                        member_integer(body, "hangMs", 0, 0, 600000),
                        member_boolean(body, "drop", false)};
         // A count of 0 is within the range read above but is refused here, since such a rule
         // would have no uses left. An empty path is refused too.
         if (rule.path.empty() || rule.remaining < 1) {
           send_error(res, 400, "invalid_request", "path and a positive count are required");
           return;
         }
         state.faults.add(std::move(rule));
         send_json(res, 200, Json{{"ok", true}});
       }));

  post("/__test/stream/raw", loopback_json(state, [&state](const Json& body, auto& res) {
         const auto user = user_named(state, body, res);
         if (!user) return;
         // The frame text is passed on as given, so the test itself must supply the event-stream
         // syntax, including the blank line that ends an event.
         state.streams.send_raw(user->id, member_text(body, "frame"));
         send_json(res, 200, Json{{"streams", state.streams.open_count(user->id)}});
       }));

  server.Get("/__test/streams", loopback_json(state, [&state](const Json& body, auto& res) {
               const auto user = user_named(state, body, res);
               if (!user) return;
               send_json(res, 200, Json{{"streams", state.streams.open_count(user->id)}});
             }));

  post("/__test/seed", loopback_json(state, [&state](const Json& body, auto& res) {
         const std::string workspace = workspace_named(state, body);
         if (!workspace_exists(state.db, workspace)) {
           send_error(res, 404, "not_found", "no such workspace");
           return;
         }
         // The same shape check as in the ordinary push, and it must pass before "changes" is read
         // below. Session, client version and role are not consulted, so a test can seed any
         // existing workspace.
         if (const auto fault = push_shape_error(body)) {
           send_error(res, 400, "invalid_push", *fault);
           return;
         }
         const PushResult result = push_changes(state.db, workspace, body["changes"]);
         // Streams are told only when the feed moved forward, so a seed that changes nothing wakes
         // nobody. The notice goes to all members of the workspace, not just to the user named in
         // the request.
         if (result.advanced) {
           state.streams.notify_changed(member_ids(state.db, workspace), workspace);
         }
         send_json(res, 200, Json{{"applied", result.applied}, {"cursor", result.cursor}});
       }));

  // Audit events at one moment, as many as `count`: {workspaceId, occurredAtMs, count}.
  post("/__test/audit", loopback_json(state, [&state](const Json& body, auto& res) {
         const std::string workspace = member_text(body, "workspaceId");
         // Without occurredAtMs the events are dated 0, the start of the epoch, and not the
         // current service time.
         const std::int64_t at = member_integer(body, "occurredAtMs", 0, 0);
         // The upper bound keeps one call from holding the database lock for an unlimited number
         // of inserts.
         const std::int64_t count = member_integer(body, "count", 1, 1, 10000);
         // Each event gets the same time, so a count of 3 records three that cannot be told apart
         // by date. This suits tests of paging, where order must not depend on time alone.
         for (std::int64_t i = 0; i < count; ++i) {
           record_audit_event(state.db,
                              {workspace, "workspace.switched", std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt, std::nullopt, nullptr},
                              at);
         }
         send_json(res, 200, Json{{"recorded", count}});
       }));

  server.Get("/__test/invitations", loopback_json(state, [&state](const Json& body, auto& res) {
               Json links = Json::array();
               for (const auto& message :
                    state.invitations.for_address(normalize_email(member_text(body, "email")))) {
                 // For an invitation, the message's code field is what the reply lists as a link.
                 links.push_back(message.code);
               }
               send_json(res, 200, Json{{"links", links}});
             }));

  server.Get("/__test/usage", loopback_json(state, [&state](const Json& body, auto& res) {
               const auto user = user_named(state, body, res);
               if (!user) return;
               // Reads the account channel under the user's id, the same pair that the signed-in
               // usage route stores under.
               send_json(res, 200,
                         Json{{"events",
                               stored_usage_events(state.db, UsageChannel::kAccount, user->id)}});
             }));

  server.Get("/__test/events", loopback_json(state, [&state](const Json&, auto& res) {
               // Anonymous events belong to no user, so this route needs no email and returns the
               // channel as a whole.
               send_json(
                   res, 200,
                   Json{{"events", stored_usage_events(state.db, UsageChannel::kAnonymous, "")}});
             }));

  server.Get("/__test/feed", loopback_json(state, [&state](const Json& body, auto& res) {
               const std::string workspace = workspace_named(state, body);
               Json rows = Json::array();
               // Each row is given with its seq, so a test can compare the stored order with the
               // cursors that push and pull return.
               for (auto& row : feed_dump(state.db, workspace)) {
                 rows.push_back(
                     {{"table", row.table}, {"id", row.id}, {"seq", row.seq}, {"data", row.data}});
               }
               send_json(res, 200,
                         Json{{"workspaceId", workspace},
                              {"epoch", workspace_epoch(state.db, workspace)},
                              {"rows", rows}});
             }));

  // A shared or company workspace with members: {kind, name, members: [{email, role}]}.
  post("/__test/workspaces", loopback_json(state, [&state](const Json& body, auto& res) {
         const std::string kind = member_text(body, "kind");
         if (kind != "shared" && kind != "company") {
           send_error(res, 400, "invalid_kind", "kind must be shared or company");
           return;
         }
         // Leaving members out is allowed and gives a workspace without any; a value that is
         // present but not a list is refused.
         const Json members = body.contains("members") ? body["members"] : Json::array();
         if (!members.is_array()) {
           send_error(res, 400, "invalid_members", "members must be a list");
           return;
         }
         // All members are checked and looked up before anything is written. If the second of
         // three has an unknown address, the request ends with 404 and no half-filled workspace
         // remains.
         std::vector<std::pair<std::string, std::string>> chosen;
         for (const auto& member : members) {
           // An entry that is not an object gets an empty role, so it fails the role check with a
           // 400 before its email is looked at.
           const std::string role = member.is_object() ? member_text(member, "role") : "";
           if (!valid_role(role)) {
             send_error(res, 400, "invalid_role", "role must be owner, admin, member or guest");
             return;
           }
           // The member object stands in for the request body here, since user_named reads only
           // its email.
           const auto user = user_named(state, member, res);
           if (!user) return;
           chosen.emplace_back(user->id, role);
         }
         const std::string id = create_workspace(state.db, member_text(body, "name", "Shared"),
                                                 kind, state.clock.now_ms());
         // Roles are set in list order, so a user listed twice gets two calls with the later role
         // last.
         for (const auto& [user_id, role] : chosen) set_member(state.db, id, user_id, role);
         send_json(res, 200, Json{{"workspaceId", id}});
       }));

  // The workspace id is part of the path, which a JSON handler cannot see. The outer handler
  // therefore reads it from the request, builds the wrapped handler around a copy of it and runs
  // that straight away, so the loopback check and the lock still apply.
  post(R"(/__test/workspaces/([^/]+)/members/remove)", [&state](const Request& req, Response& res) {
    const std::string workspace = path_param(req, 0);
    loopback_json(state, [&state, workspace](const Json& body, auto& answer) {
      if (!workspace_exists(state.db, workspace)) {
        send_error(answer, 404, "not_found", "no such workspace");
        return;
      }
      const auto user = user_named(state, body, answer);
      if (!user) return;
      // The result of remove_member goes straight into the reply; membership is not checked
      // beforehand, only that the workspace and the user exist.
      send_json(answer, 200, Json{{"removed", remove_member(state.db, workspace, user->id)}});
    })(req, res);
  });
}

}  // namespace quoma::service
