/*
 * Turns requests into checked inputs and refusals into JSON error answers. A function that can
 * refuse with an answer fills the response itself and returns nothing or false, so its caller must
 * stop there and not answer again. The member readers throw InvalidMember instead, which has to be
 * caught above the handler. The signed-in wrappers tie this together: they take the database lock,
 * find the session and, for writes, check the CSRF token before the handler runs.
 */
#include "http_support.h"

#include <charconv>

#include "crypto.h"
#include "js_json.h"
#include "json_depth.h"
#include "workspaces.h"

namespace quoma::service {
namespace {

// Walks the header pair by pair and returns the first match, or an empty text when there is none.
// In "a=1; b=2", looking for b, the first part is "a=1"; the walk resumes after the semicolon,
// skips the space and takes "b=2".
std::string cookie_value(const std::string& header, const std::string& name) {
  std::size_t pos = 0;
  while (pos < header.size()) {
    while (pos < header.size() && (header[pos] == ' ' || header[pos] == ';')) ++pos;
    const std::size_t end = header.find(';', pos);
    const std::string part = header.substr(pos, end == std::string::npos ? end : end - pos);
    const std::size_t equals = part.find('=');
    // Splits at the first equals sign only, so a value that itself contains one comes back whole.
    if (equals != std::string::npos && part.substr(0, equals) == name) {
      return part.substr(equals + 1);
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return {};
}

}  // namespace

void send_json(Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(compact_text(body), "application/json");
}

void send_error(Response& res, int status, const std::string& code, const std::string& message,
                const Json& details) {
  Json body{{"error", code}, {"message", message}};
  if (!details.is_null()) body["details"] = details;
  send_json(res, status, body);
}

std::optional<Json> json_body(const Request& req, Response& res, std::size_t max_bytes) {
  if (req.body.size() > max_bytes) {
    send_error(res, 413, "payload_too_large", "request body is too large");
    return std::nullopt;
  }
  // Depth is measured on the raw text because the parser would already have built the nested value
  // by the time it could be checked.
  if (json_nesting_exceeds(req.body)) {
    send_error(res, 400, "invalid_json", "request body is nested too deeply");
    return std::nullopt;
  }
  // With exceptions turned off, malformed text yields a discarded value, which the next check
  // answers with the same 400 as an array or a bare number.
  Json body = Json::parse(replace_lone_surrogates(req.body), nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    send_error(res, 400, "invalid_json", "request body must be a JSON object");
    return std::nullopt;
  }
  return body;
}

namespace {

// Folds absent and null into one null pointer, which is how the readers below know to use their
// fallback. The pointer refers into the body and lasts only as long as it does.
const Json* present_member(const Json& body, const char* name) {
  if (!body.is_object()) return nullptr;
  const auto it = body.find(name);
  return it == body.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void wrong_type(const char* name, const char* kind) {
  throw InvalidMember(std::string(name) + " must be " + kind);
}

}  // namespace

std::string member_text(const Json& body, const char* name, const std::string& fallback) {
  const Json* value = present_member(body, name);
  if (!value) return fallback;
  if (!value->is_string()) wrong_type(name, "a text");
  return value->get<std::string>();
}

std::int64_t member_integer(const Json& body, const char* name, std::int64_t fallback,
                            std::int64_t min, std::int64_t max) {
  const Json* value = present_member(body, name);
  if (!value) return fallback;
  std::int64_t number = 0;
  // An unsigned value above INT64_MAX would change its value in the conversion to a signed one, so
  // it is refused as a wrong type.
  if (value->is_number_integer() &&
      (value->is_number_unsigned() ? value->get<std::uint64_t>() <= INT64_MAX : true)) {
    number = value->get<std::int64_t>();
  } else if (value->is_string()) {
    const std::string& text = value->get_ref<const std::string&>();
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be consumed: "42" gives 42, while "42a", " 42", "+42" and an empty text
    // are refused, as is a number too large for 64 bits.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
      wrong_type(name, "a whole number");
    }
  } else {
    wrong_type(name, "a whole number");
  }
  // Both bounds are inclusive. The fallback returned earlier skips this check, so it may lie
  // outside the range.
  if (number < min || number > max) wrong_type(name, "a whole number in range");
  return number;
}

bool member_boolean(const Json& body, const char* name, bool fallback) {
  const Json* value = present_member(body, name);
  if (!value) return fallback;
  if (value->is_boolean()) return value->get<bool>();
  if (*value == "true") return true;
  if (*value == "false") return false;
  wrong_type(name, "true or false");
}

SessionResult request_session(ServiceState& state, const Request& req) {
  std::string token;
  bool via_cookie = false;
  const std::string authorization = req.get_header_value("Authorization");
  static const std::string kScheme = "QuomaSession ";
  if (!authorization.empty()) {
    // A non-empty Authorization header settles the matter: with another scheme the lookup is
    // invalid and the cookie is not tried. The prefix is compared exactly, including case and the
    // trailing space.
    if (authorization.rfind(kScheme, 0) != 0) return {SessionLookup::kInvalid, std::nullopt};
    token = authorization.substr(kScheme.size());
  } else {
    token = cookie_value(req.get_header_value("Cookie"), kSessionCookie);
    via_cookie = true;
  }
  // No token at all is kNone; a token without a session, or a session whose user is gone, is
  // kInvalid. Callers of require_session see 401 for both.
  if (token.empty()) return {SessionLookup::kNone, std::nullopt};
  auto session = state.accounts.session_for_token(token);
  if (!session) return {SessionLookup::kInvalid, std::nullopt};
  auto user = state.accounts.user_by_id(session->user_id);
  if (!user) return {SessionLookup::kInvalid, std::nullopt};
  return {SessionLookup::kFound, RequestSession{*session, *user, via_cookie}};
}

std::optional<RequestSession> require_session(ServiceState& state, const Request& req,
                                              Response& res) {
  auto result = request_session(state, req);
  if (!result.found) {
    send_error(res, 401, "unauthorized", "sign-in required");
    return std::nullopt;
  }
  return result.found;
}

// A header that is present must match under either rule, so a bearer client that sends a wrong
// token is refused even with kWhenPresented. The expected value is derived from the session, not
// read from the request.
bool check_csrf(const RequestSession& session, const Request& req, Response& res, CsrfRule rule) {
  const bool presented = req.has_header(kCsrfHeader);
  // A bearer token is never sent by the browser on its own, so writes that carry the token only
  // when the client has one are safe without it; cookie sessions always need it.
  if (!presented && rule == CsrfRule::kWhenPresented && !session.via_cookie) return true;
  if (presented &&
      secrets_equal(req.get_header_value(kCsrfHeader), Accounts::csrf_token(session.session))) {
    return true;
  }
  send_error(res, 403, "csrf_failed", "missing or wrong CSRF token");
  return false;
}

std::optional<std::string> request_scope(ServiceState& state, const RequestSession& session,
                                         const Request& req, Response& res) {
  const std::string scope = req.get_header_value("x-scope");
  if (scope.empty()) return session.user.active_workspace_id;
  if (!is_member(state.db, scope, session.user.id)) {
    send_error(res, 403, "forbidden", "not a workspace of this account");
    return std::nullopt;
  }
  return scope;
}

// The lock is taken before the session lookup and held until the handler returns, so both run
// under one lock. The state is captured by reference and must outlive the returned handler.
Router::Handler signed_in_read(ServiceState& state, SessionHandler handler) {
  return [&state, handler](const Request& req, Response& res) {
    auto lock = state.db.lock();
    auto session = require_session(state, req, res);
    if (!session) return;
    handler(req, res, *session);
  };
}

Router::Handler signed_in_write(ServiceState& state, SessionHandler handler) {
  return [&state, handler](const Request& req, Response& res) {
    auto lock = state.db.lock();
    auto session = require_session(state, req, res);
    if (!session || !check_csrf(*session, req, res, CsrfRule::kRequired)) return;
    handler(req, res, *session);
  };
}

std::string session_cookie(const ServiceState& state, const std::string& token,
                           std::int64_t max_age_seconds) {
  std::string cookie =
      std::string(kSessionCookie) + "=" + token +
      "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" + std::to_string(max_age_seconds);
  // Browsers do not send a Secure cookie over plain HTTP, so the attribute is added only when the
  // state says so. A max age of 0 makes the browser drop the cookie.
  if (state.secure) cookie += "; Secure";
  return cookie;
}

std::string path_param(const Request& req, std::size_t index) {
  // Entry 0 of the matches is skipped, so index 0 reads entry 1. With three entries, index 1 is
  // the last valid one and index 2 gives an empty text.
  if (index + 1 >= req.matches.size()) return {};
  return req.matches[index + 1];
}

}  // namespace quoma::service
