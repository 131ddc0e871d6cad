// Shared pieces of the request handlers: JSON answers, error shapes, body parsing, the session of
// a request and the CSRF check.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "accounts.h"
#include "field_merge.h"
#include "router.h"
#include "service_state.h"

namespace quoma::service {

void send_json(Response& res, int status, const Json& body);
// {error, message, details?}
void send_error(Response& res, int status, const std::string& code, const std::string& message,
                const Json& details = nullptr);

// The JSON object of the body, or nothing (an error answer has then been set).
std::optional<Json> json_body(const Request& req, Response& res, std::size_t max_bytes);

// A member of a request body that has the wrong JSON type. The servers' exception handler answers
// it with 400 "invalid_request", so handlers read members without checking each type themselves.
class InvalidMember : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Typed members of a body; an absent or null member gives the fallback. Members copied from query
// parameters arrive as texts, so whole numbers and booleans are also read from their texts.
std::string member_text(const Json& body, const char* name, const std::string& fallback = {});
std::int64_t member_integer(const Json& body, const char* name, std::int64_t fallback,
                            std::int64_t min = INT64_MIN, std::int64_t max = INT64_MAX);
bool member_boolean(const Json& body, const char* name, bool fallback);

struct RequestSession {
  Session session;
  User user;
  bool via_cookie = false;
};

enum class SessionLookup { kNone, kInvalid, kFound };

struct SessionResult {
  SessionLookup lookup = SessionLookup::kNone;
  std::optional<RequestSession> found;
};

// The session a request presents: the "QuomaSession" bearer token, else the session cookie.
SessionResult request_session(ServiceState& state, const Request& req);

// The session of a request that needs one; answers 401 and gives nothing otherwise.
std::optional<RequestSession> require_session(ServiceState& state, const Request& req,
                                              Response& res);

enum class CsrfRule {
  kRequired,       // every write the client marks as carrying the token
  kWhenPresented,  // writes the client sends the token with only when it has one
};

// Checks the CSRF header; answers 403 and returns false when it fails.
bool check_csrf(const RequestSession& session, const Request& req, Response& res, CsrfRule rule);

// The workspace a sync or file request works in: "x-scope" when sent (it must be one of the
// user's), else the session's active workspace. Answers 403 and gives nothing otherwise.
std::optional<std::string> request_scope(ServiceState& state, const RequestSession& session,
                                         const Request& req, Response& res);

std::string session_cookie(const ServiceState& state, const std::string& token,
                           std::int64_t max_age_seconds);

using SessionHandler = std::function<void(const Request&, Response&, RequestSession&)>;

// Wraps a read that needs a session, under the database lock.
Router::Handler signed_in_read(ServiceState& state, SessionHandler handler);
// Wraps a write that needs a session and its CSRF token, under the database lock.
Router::Handler signed_in_write(ServiceState& state, SessionHandler handler);

// Path parameter `index` of a route (the server has already percent-decoded the path).
std::string path_param(const Request& req, std::size_t index);

}  // namespace quoma::service
