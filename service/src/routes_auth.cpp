// Sign-in by one-time code, sessions and logout.
#include <cctype>
#include <iostream>

#include "http_support.h"
#include "routes.h"
#include "session_answer.h"
#include "text_rules.h"

namespace quoma::service {
namespace {

// Equal to the router's default body limit, which the POST routes below rely on by passing none;
// change the two together.
constexpr std::size_t kSmallBody = 64 * 1024;

// A member of another type counts as missing: a code sent as the number 123456 is refused like an
// absent one.
std::optional<std::string> text_field(const Json& body, const char* name) {
  const auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Case matters: "DE" passes and "de" does not. The casts are needed because `isupper` is undefined
// for negative `char` values.
bool valid_country(const std::string& code) {
  return code.size() == 2 && std::isupper(static_cast<unsigned char>(code[0])) &&
         std::isupper(static_cast<unsigned char>(code[1]));
}

// The account of a verified address: the existing one, or a new one once consent and age allow
// it. Answers the refusal and gives nothing otherwise.
std::optional<User> account_for(ServiceState& state, const std::string& email, const Json& body,
                                Response& res) {
  // An existing account returns here, so consent, birth date and country are looked at only for a
  // new one.
  if (auto user = state.accounts.user_by_email(email)) return user;
  // An outdated version is refused like a missing one. The answer names the current text, so the
  // client can show it and send the request again.
  if (text_field(body, "consentVersion").value_or("") != kConsentVersion) {
    send_error(res, 409, "consent_required", "consent to data processing is required",
               Json{{"consent", {{"url", kConsentUrl}, {"version", kConsentVersion}}}});
    return std::nullopt;
  }
  NewUser user{email, kConsentVersion, std::nullopt, std::nullopt};
  if (body.contains("birthDate") && !body["birthDate"].is_null()) {
    const auto birth_date = text_field(body, "birthDate");
    // The date's form is checked before an age is computed from it. A date in the future gives a
    // negative age and is answered as invalid, not as too young.
    if (!birth_date || !valid_calendar_date(*birth_date) ||
        age_in_years(*birth_date, state.clock.now_ms()) < 0) {
      send_error(res, 400, "birth_date_invalid", "birth date is not a valid date");
      return std::nullopt;
    }
    if (age_in_years(*birth_date, state.clock.now_ms()) < kMinimumAge) {
      send_error(res, 403, "age_below_minimum", "the account holder is too young",
                 Json{{"minimum_age", kMinimumAge}});
      return std::nullopt;
    }
    user.birth_date = birth_date;
  }
  if (body.contains("country") && !body["country"].is_null()) {
    const auto country = text_field(body, "country");
    if (!country || !valid_country(*country)) {
      send_error(res, 400, "country_invalid", "country must be an ISO 3166-1 alpha-2 code");
      return std::nullopt;
    }
    user.country = country;
  }
  // Reached only after every check has passed, so a refusal leaves no account behind.
  return state.accounts.create_user(user);
}

// Serves both sign-in routes; `native` decides how the session's token reaches the client. The
// steps run as check the code, find or create the account, spend the code, then open the session.
void verify(ServiceState& state, const Request& req, Response& res, bool native) {
  const auto body = json_body(req, res, kSmallBody);
  if (!body) return;
  const auto email_text = text_field(*body, "email");
  const auto code = text_field(*body, "code");
  if (!email_text || !code) {
    send_error(res, 400, "invalid_request", "email and code are required");
    return;
  }
  // The code, the failure count and the account are all looked up by this form of the address, the
  // same one the request route issues codes under.
  const std::string email = normalize_email(*email_text);
  // Held until the answer is written, so checking the code and spending it are one step for other
  // handlers that take this lock.
  auto lock = state.db.lock();
  // A used-up code gets the answer of a wrong one, so guessing learns nothing from it.
  const bool usable = state.sign_in.code_usable(email);
  // An unusable code is not compared at all, and its attempts are not recorded as further
  // failures.
  if (!usable || state.accounts.check_code(email, *code) != CodeCheck::kAccepted) {
    if (usable) state.sign_in.record_failure(email);
    send_error(res, 401, "invalid_code", "the code is wrong or has expired");
    return;
  }
  const auto user = account_for(state, email, *body, res);
  if (!user) return;
  // The code is spent only once there is an account. After a 409 for consent the same code still
  // works, so the user can agree and resend without asking for a new one.
  state.accounts.consume_code(email);
  state.sign_in.record_success(email);
  const Session session = state.accounts.create_session(user->id, native ? "native" : "cookie");
  Json answer = signed_in_answer(state, RequestSession{session, *user, !native});
  if (native) {
    // A native client has no cookie set here, so it gets the token and its expiry in the body.
    answer["nativeSession"] = {{"token", session.token},
                               {"expiresAt", iso_from_ms(session.expires_at)}};
  } else {
    // The lifetime constant is in milliseconds, hence the division for the cookie's age in
    // seconds.
    res.set_header("Set-Cookie", session_cookie(state, session.token, kSessionLifetimeMs / 1000));
  }
  res.set_header("Cache-Control", "no-store");
  send_json(res, 200, answer);
}

}  // namespace

// The handlers hold `state` by reference, so it must outlive the router they are registered with.
void register_auth_routes(Router& server, ServiceState& state) {
  const std::string base = state.options.base_path;

  server.Get(base + "/auth/session", [&state](const Request& req, Response& res) {
    auto lock = state.db.lock();
    const auto result = request_session(state, req);
    // Set ahead of the branches so that it covers every outcome, signed out and refused included.
    res.set_header("Cache-Control", "no-store");
    if (result.lookup == SessionLookup::kFound) {
      send_json(res, 200, signed_in_answer(state, *result.found));
    } else if (result.lookup == SessionLookup::kInvalid && !req.has_header("Authorization")) {
      res.set_header("Set-Cookie", session_cookie(state, "", 0));
      send_json(res, 200, signed_out_answer());
    } else if (result.lookup == SessionLookup::kInvalid) {
      send_error(res, 401, "unauthorized", "the session is not valid");
    } else {
      send_json(res, 200, signed_out_answer());
    }
  });

  server.Post(base + "/auth/otp/request", [&state](const Request& req, Response& res) {
    const auto body = json_body(req, res, kSmallBody);
    if (!body) return;
    const std::string email = normalize_email(text_field(*body, "email").value_or(""));
    if (!plausible_email(email)) {
      send_error(res, 400, "email_invalid", "a valid e-mail address is required");
      return;
    }
    // Spans the limit check, the issuing and its recording, so two requests for one address cannot
    // both pass on the same count.
    auto lock = state.db.lock();
    if (const auto wait = state.sign_in.refuse_code_request(email, req.remote_addr)) {
      // HTTP reads a plain number in this header as seconds.
      res.set_header("Retry-After", std::to_string(*wait));
      send_error(res, 429, "too_many_requests",
                 "too many sign-in codes were requested; try again later");
      return;
    }
    const std::string code = state.accounts.issue_code(email);
    state.sign_in.code_issued(email);
    if (state.options.test_control) {
      state.outbox.add({email, code, state.clock.now_ms()});
    }
    if (state.options.print_otp) {
      // Development switch only: a person running the service locally reads the
      // code here instead of in a mail.
      std::cout << "OTP " << email << " " << code << std::endl;
    }
    // The handler does not look for an account, and its answer is the same for a known and an
    // unknown address.
    send_json(res, 200, Json{{"ok", true}});
  });

  server.Post(base + "/auth/otp/verify",
              [&state](const Request& req, Response& res) { verify(state, req, res, false); });
  server.Post(base + "/auth/native/otp/verify",
              [&state](const Request& req, Response& res) { verify(state, req, res, true); });

  server.Post(base + "/auth/logout", [&state](const Request& req, Response& res) {
    auto lock = state.db.lock();
    const auto result = request_session(state, req);
    // Without a session there is nothing to end, yet the answer is still 200, so logging out twice
    // does no harm.
    if (result.found) {
      // The session is revoked before its streams are closed, so a client that reconnects at once
      // does not find it valid. Streams and the announcement go by the token's hash, not the
      // token.
      state.accounts.revoke_session(result.found->session);
      state.streams.close_session(result.found->session.token_hash);
      state.db.announce_session_end(result.found->session.token_hash);
    }
    // The cookie is cleared even when no session was found, which removes a stale one. Clients
    // that use the `Authorization` header get no cookie change.
    if (!req.has_header("Authorization")) {
      res.set_header("Set-Cookie", session_cookie(state, "", 0));
    }
    send_json(res, 200, Json{{"ok", true}});
  });
}

}  // namespace quoma::service
