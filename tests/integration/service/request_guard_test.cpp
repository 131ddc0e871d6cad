// Which requests reach a handler at all: the host names served, the origins allowed to write and
// the body types each write takes.
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

// GoogleTest builds a new fixture object for each test, and with it a new service process, so no
// test sees another's users, mail or sessions.
class RequestGuardTest : public ServiceTest {
 protected:
  // The sign-in code mailed for a fresh address.
  std::pair<std::string, std::string> requested_code(const std::string& name) {
    const std::string email = unique_email(name);
    EXPECT_EQ(call("POST", api("/auth/otp/request"), compact_text(Json{{"email", email}})).status,
              200);
    // The address is new, so its outbox holds only the mail just asked for, and back() takes the
    // latest message.
    const Json mail = call("GET", api("/__test/mail?email=" + email)).json();
    return {email, mail["messages"].back().value("code", "")};
  }
};

// One sign-in attempt and the status it must get. The name becomes the suffix of the test's name,
// so it must be unique and keep to letters, digits and underscores.
struct VerifyCase {
  const char* name;
  const char* origin;  // "" sends none
  const char* type;
  int status;
};

class CookieSignInGuard : public RequestGuardTest,
                          public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(CookieSignInGuard, OnlyJsonFromTheAppOrWithoutAnOriginSetsTheCookie) {
  const VerifyCase& c = GetParam();
  const auto [email, code] = requested_code("login-csrf");
  httplib::Headers headers;
  // An empty string sends no Origin header at all, which is not the same as the null_origin row:
  // that one sends the literal text "null", as browsers do for opaque origins.
  if (*c.origin) headers.emplace("Origin", c.origin);
  const Answer answer =
      call("POST", api("/auth/otp/verify"),
           compact_text(Json{{"email", email}, {"code", code}, {"consentVersion", "2026-01"}}),
           headers, c.type);
  EXPECT_EQ(answer.status, c.status) << answer.body;
  // Headers is a multimap, so the count proves that exactly one cookie is set on success and none
  // on a refusal.
  EXPECT_EQ(answer.headers.count("Set-Cookie"), c.status == 200 ? 1u : 0u);
  if (c.status != 200) {
    // The code was not used up by the refused request.
    const Answer again =
        call("POST", api("/auth/otp/verify"),
             compact_text(Json{{"email", email}, {"code", code}, {"consentVersion", "2026-01"}}));
    // This retry leaves out the origin and uses the default JSON type, the same shape as the
    // no_origin_json row, so only a spent code could make it fail.
    EXPECT_EQ(again.status, 200) << again.body;
  }
}

// The foreign_text_plain row is wrong in both ways and expects 403, which pins the order: the
// origin is judged before the body type. A 415 therefore needs an acceptable or absent origin, as
// in the last two rows.
INSTANTIATE_TEST_SUITE_P(
    Requests, CookieSignInGuard,
    ::testing::Values(VerifyCase{"app_json", "quoma-app://localhost", "application/json", 200},
                      VerifyCase{"no_origin_json", "", "application/json; charset=utf-8", 200},
                      VerifyCase{"foreign_text_plain", "https://evil.example", "text/plain", 403},
                      VerifyCase{"foreign_json", "https://evil.example", "application/json", 403},
                      VerifyCase{"null_origin", "null", "application/json", 403},
                      VerifyCase{"no_origin_text_plain", "", "text/plain", 415},
                      VerifyCase{"app_form", "quoma-app://localhost",
                                 "application/x-www-form-urlencoded", 415}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RequestGuardTest, AForeignOriginIsRefusedBeforeTheWriteHappens) {
  const std::string email = unique_email("foreign");
  const Answer refused = call("POST", api("/auth/otp/request"),
                              compact_text(Json{{"email", email}}), {{"Origin", "https://x.test"}});
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.json()["error"], "origin_forbidden");
  // The empty outbox is the real proof here: a 403 alone would not show that the handler never ran
  // and mailed a code.
  EXPECT_TRUE(call("GET", api("/__test/mail?email=" + email)).json()["messages"].empty());

  const Account account = sign_in("foreign-write");
  httplib::Headers headers = bearer(account);
  headers.emplace("Origin", "https://x.test");
  // The request carries a valid token and CSRF token, so the foreign origin is the one thing left
  // to refuse it. The session read that follows shows that the name was not stored.
  EXPECT_EQ(call("PATCH", api("/auth/profile"), R"({"fullName":"Eve"})", headers).status, 403);
  EXPECT_EQ(call("GET", api("/auth/session"), "", bearer(account)).json()["displayName"], nullptr);
  // Reads are not writes: a foreign page gets no CORS grant, but the answer itself is not refused.
  const Answer read = call("GET", api("/auth/session"), "", {{"Origin", "https://x.test"}});
  EXPECT_EQ(read.status, 200);
  EXPECT_EQ(read.headers.count("Access-Control-Allow-Origin"), 0u);
}

TEST_F(RequestGuardTest, EachWriteTakesOnlyItsDocumentedBodyTypes) {
  const Account account = sign_in("body-types");
  // The explicit length takes exactly four bytes from the literal, and the filler brings the body
  // to 54. The same bytes go out under three types, so only the declared type decides between 200
  // and 415.
  const std::string image = std::string("\x89PNG", 4) + std::string(50, 'x');
  // Refused rows carry bodies that are well formed for their route, so a 415 can come only from
  // the type. Logout stands last because all rows share one account's session, and rows after it
  // would run signed out.
  const struct {
    const char* method;
    const char* path;
    std::string body;
    const char* type;
    int status;
  } cases[] = {
      {"POST", "/auth/avatar", image, "image/png", 200},
      {"POST", "/auth/avatar", image, "text/plain", 415},
      {"POST", "/auth/avatar", image, "application/json", 415},
      {"POST", "/auth/feedback", R"({"type":"bug","message":"m"})", "application/json", 200},
      {"POST", "/auth/feedback", R"({"type":"bug","message":"m"})", "text/plain", 415},
      {"PUT", "/auth/prefs/time-zone", R"({"timeZone":"Europe/Berlin"})", "text/plain", 415},
      {"POST", "/v1/sync/push?protocol=2&build=b1", R"({"changes":[]})", "text/plain", 415},
      {"POST", "/v1/sync/push?protocol=2&build=b1", R"({"changes":[]})", "application/json", 200},
      {"POST", "/auth/logout", "", "", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.type);
    EXPECT_EQ(call(c.method, api(c.path), c.body, bearer(account), c.type).status, c.status);
  }
}

TEST_F(RequestGuardTest, OnlyTheServedHostNamesAreAnswered) {
  const std::string port = service_.url().substr(service_.url().rfind(':') + 1);
  // Names match without regard to case and with or without a port. The match covers the whole
  // name: 127.0.0.1.nip.io begins with a served address and is still refused, as is an empty Host.
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:" + port, 200}, {"localhost:" + port, 200},
      {"LOCALHOST", 200},         {"[::1]:" + port, 200},
      {"rebound.example", 421},   {"rebound.example:" + port, 421},
      {"127.0.0.1.nip.io", 421},  {"", 421},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("Host: " + c.host);
    EXPECT_EQ(call("GET", api("/auth/session"), "", {{"Host", c.host}}).status, c.status);
    EXPECT_EQ(call("GET", api("/__test/health"), "", {{"Host", c.host}}).status, c.status);
    // The accepted rows post the same address again, so this route must go on answering 200 for a
    // user that already exists.
    EXPECT_EQ(
        call("POST", api("/__test/users"), R"({"email":"rebind@test.local"})", {{"Host", c.host}})
            .status,
        c.status);
  }
  // The link's signature is bad on purpose. With a foreign host the answer is 421 and with the
  // right host 403, so the host is checked before the link.
  const std::string objects_path = "/o/assets/00/00/full?expires=1&sig=x";
  EXPECT_EQ(
      call("GET", service_.objects_url() + objects_path, "", {{"Host", "rebound.example"}}).status,
      421);
  EXPECT_EQ(call("GET", service_.objects_url() + objects_path).status, 403);
}

// A plain TEST, because the service needs its own arguments and the fixture would start a second
// one with the defaults.
TEST(RequestGuardOptions, ConfiguredOriginsAndHostsAreServedAndAdvertised) {
  ServiceProcess service(
      {"--allow-origin", "https://web.quoma.test", "--allow-host", "api.quoma.test"});
  const std::string base = service.url();
  // The helper call() has no OPTIONS branch and would send a POST, so the preflight uses the
  // client directly. A failed connection gives status 0, as it does in call().
  const Answer preflight = [&] {
    auto client = client_for(base);
    const auto result = client->Options(
        "/auth/otp/request", {{"Origin", "https://web.quoma.test"}, {"Host", "api.quoma.test"}});
    return result ? Answer{result->status, result->body, result->headers} : Answer{};
  }();
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.headers.find("Access-Control-Allow-Origin")->second,
            "https://web.quoma.test");
  // No Host is given here, so the client sends the one from the service's own URL: an allowed host
  // adds to the served names and does not replace them.
  EXPECT_EQ(call("POST", base + "/auth/otp/request", R"({"email":"web@test.local"})",
                 {{"Origin", "https://web.quoma.test"}})
                .status,
            200);
  EXPECT_EQ(call("POST", base + "/auth/otp/request", R"({"email":"web@test.local"})",
                 {{"Origin", "https://other.quoma.test"}})
                .status,
            403);
  // This name shares its parent domain with the allowed api.quoma.test and is still refused, so
  // allowing one host does not admit its siblings.
  EXPECT_EQ(call("GET", base + "/auth/session", "", {{"Host", "other.quoma.test"}}).status, 421);
}

}  // namespace
}  // namespace quoma::service::testing
