// Sign-in, sessions, CSRF and the account calls against the running service.
#include <chrono>
#include <regex>

#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

using SessionTest = ServiceTest;

// Each refusal must leave both the address unregistered and the mailed code usable, so the cases
// share one code and their order matters: the successful sign-up has to come last, because it uses
// the code up.
TEST_F(SessionTest, NewAddressAnswersConsentAgeAndBirthDateRefusalsThenSignsUpWithTheSameCode) {
  const std::string email = unique_email("signup");
  ASSERT_EQ(call("POST", api("/auth/otp/request"), compact_text(Json{{"email", email}})).status,
            200);
  // Only one code was requested for this address, so messages[0] is the one to use.
  const std::string code =
      call("GET", api("/__test/mail?email=" + email)).json()["messages"][0]["code"];
  // Takes the body by value and completes it with the address. The mailed code is filled in only
  // when the case brings none, which lets the wrong-code case send its own.
  const auto verify = [&](Json body) {
    body["email"] = email;
    if (!body.contains("code")) body["code"] = code;
    return call("POST", api("/auth/native/otp/verify"), compact_text(body));
  };

  // No consentVersion is sent, so the refusal has to carry what a client needs to ask for consent
  // and try again: the version to send back and the address of the text.
  const Answer consent = verify(Json::object());
  EXPECT_EQ(consent.status, 409);
  EXPECT_EQ(consent.json()["error"], "consent_required");
  EXPECT_EQ(consent.json()["details"]["consent"]["version"], "2026-01");
  EXPECT_TRUE(consent.json()["details"]["consent"]["url"].is_string());

  // Someone born on 2020-05-01 turns 14 on 2034-05-01, so this case holds only while the service's
  // clock is before that day.
  const Answer young = verify({{"consentVersion", "2026-01"}, {"birthDate", "2020-05-01"}});
  EXPECT_EQ(young.json()["error"], "age_below_minimum");
  EXPECT_EQ(young.json()["details"]["minimum_age"], 14);

  // The first has the right shape but names a day February lacks, the second has another order and
  // separators, and the third has a month 13.
  for (const char* bad : {"2001-02-30", "01.02.2001", "2001-13-01"}) {
    const Answer invalid = verify({{"consentVersion", "2026-01"}, {"birthDate", bad}});
    EXPECT_EQ(invalid.json()["error"], "birth_date_invalid") << bad;
  }

  // The guess must differ from the real code whatever that is: 000000 normally, and 111111 in the
  // one case where 000000 was mailed.
  const Answer wrong =
      verify({{"consentVersion", "2026-01"}, {"code", code == "000000" ? "111111" : "000000"}});
  // Any 4xx except 404 will do, since the exact status is not fixed here. Consent was given, so
  // the refusal must not be about consent.
  EXPECT_GE(wrong.status, 400);
  EXPECT_LT(wrong.status, 500);
  EXPECT_NE(wrong.status, 404);
  EXPECT_NE(wrong.json()["error"], "consent_required");

  // This is the same code after six refusals: one for consent, one for age, three for dates and
  // one for a wrong code. ASSERT stops the test here because the replay below means nothing unless
  // this call consumed the code.
  const Answer created =
      verify({{"consentVersion", "2026-01"}, {"birthDate", "1990-01-01"}, {"country", "DE"}});
  ASSERT_EQ(created.status, 200) << created.body;
  EXPECT_EQ(verify({{"consentVersion", "2026-01"}}).status, 401) << "a code is used once";
}

TEST_F(SessionTest, DesktopSessionAnswerCarriesEveryFieldAndTheNativeToken) {
  const std::string email = unique_email("desktop");
  const Json answer = verify_native(email, {{"consentVersion", "2026-01"}}).json();
  const std::string user_id = answer["userId"];
  EXPECT_EQ(answer["loggedIn"], true);
  EXPECT_EQ(answer["workspaceId"], "personal:" + user_id);
  // A new account has just its personal workspace, whose id is "personal:" plus the user id. The
  // size is asserted first because the next lines index element 0.
  ASSERT_EQ(answer["workspaces"].size(), 1u);
  EXPECT_EQ(answer["workspaces"][0]["kind"], "personal");
  EXPECT_EQ(answer["workspaces"][0]["role"], "owner");
  EXPECT_EQ(answer["activeWorkspace"]["id"], answer["workspaceId"]);
  EXPECT_EQ(answer["email"], email);
  EXPECT_EQ(answer["csrfHeader"], "x-csrf-token");
  EXPECT_EQ(answer["usageRecords"], "account");
  EXPECT_TRUE(answer["workMountIds"].is_array());
  EXPECT_TRUE(answer["favorites"].is_array());
  // Only presence is checked. contains is also true for a null value, so a field the new user has
  // not filled in yet still passes, while one dropped from the answer fails.
  for (const char* field : {"displayName", "gender", "avatarUrl", "accountsProfileUrl",
                            "accountClosureUrl", "storageQuotaBytes", "csrfToken"}) {
    EXPECT_TRUE(answer.contains(field)) << field;
  }
  const std::string token = answer["nativeSession"]["token"];
  // Five prefix characters and 64 lowercase hex digits, 69 characters in all.
  EXPECT_TRUE(std::regex_match(token, std::regex("^[a-z0-9_]{5}[0-9a-f]{64}$"))) << token;
  EXPECT_TRUE(answer["nativeSession"]["expiresAt"].is_string());

  // Reading the session back with the token gives the same user and the same CSRF token, but the
  // native token itself is handed out only at sign-in and is not repeated here.
  const Answer session =
      call("GET", api("/auth/session"), "", {{"Authorization", "QuomaSession " + token}});
  EXPECT_EQ(session.json()["userId"], user_id);
  EXPECT_EQ(session.json()["csrfToken"], answer["csrfToken"]);
  EXPECT_FALSE(session.json().contains("nativeSession"));

  // A token that is presented but unknown is an error, while a request with no credentials at all
  // is a normal answer with loggedIn false.
  EXPECT_EQ(
      call("GET", api("/auth/session"), "", {{"Authorization", "QuomaSession qms1_00"}}).status,
      401);
  const Answer anonymous = call("GET", api("/auth/session"));
  EXPECT_EQ(anonymous.status, 200);
  EXPECT_EQ(anonymous.json()["loggedIn"], false);
}

TEST_F(SessionTest, BrowserPathUsesAnHttpOnlyCookieThatLogoutClears) {
  const std::string email = unique_email("browser");
  call("POST", api("/auth/otp/request"), compact_text(Json{{"email", email}}));
  const std::string code =
      call("GET", api("/__test/mail?email=" + email)).json()["messages"][0]["code"];
  const Answer verified =
      call("POST", api("/auth/otp/verify"),
           compact_text(Json{{"email", email}, {"code", code}, {"consentVersion", "2026-01"}}));
  ASSERT_EQ(verified.status, 200);
  // The browser answer leaves the token out of the body, so the session travels in the cookie
  // alone and HttpOnly can keep it from page scripts.
  EXPECT_FALSE(verified.json().contains("nativeSession"));
  const std::string set_cookie = verified.headers.find("Set-Cookie")->second;
  for (const char* attribute : {"HttpOnly", "SameSite=Lax", "Path=/"}) {
    EXPECT_NE(set_cookie.find(attribute), std::string::npos) << set_cookie;
  }
  // Keeps the part before the first semicolon, the name=value pair, because a Cookie request
  // header carries no attributes.
  const std::string cookie = set_cookie.substr(0, set_cookie.find(';'));
  const httplib::Headers with_cookie{{"Cookie", cookie}, {"Origin", "quoma-app://localhost"}};

  const Answer session = call("GET", api("/auth/session"), "", with_cookie);
  EXPECT_EQ(session.json()["loggedIn"], true);
  // Browsers refuse a credentialed answer whose allowed origin is a wildcard, so the service has
  // to name the exact origin and also send "true" for credentials.
  EXPECT_EQ(session.headers.find("Access-Control-Allow-Origin")->second, "quoma-app://localhost");
  EXPECT_EQ(session.headers.find("Access-Control-Allow-Credentials")->second, "true");

  // The request carries the cookie and the origin but no CSRF header, and logout accepts it.
  const Answer logout = call("POST", api("/auth/logout"), "", with_cookie);
  EXPECT_EQ(logout.status, 200);
  // Max-Age=0 makes the browser drop the cookie. The next call sends the old cookie anyway, which
  // shows that the session has also ended on the server.
  EXPECT_NE(logout.headers.find("Set-Cookie")->second.find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(call("GET", api("/auth/session"), "", with_cookie).json()["loggedIn"], false);
}

TEST_F(SessionTest, PreflightAllowsTheAppOriginWithSessionAndCsrfHeaders) {
  auto client = client_for(service_.url());
  const auto result = client->Options("/v1/sync/push", {{"Origin", "quoma-app://localhost"},
                                                        {"Access-Control-Request-Method", "POST"}});
  // The result is false when no HTTP answer arrived, so it is checked before it is dereferenced.
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 204);
  const std::string allowed = result->get_header_value("Access-Control-Allow-Headers");
  // find compares case, although header names do not depend on it, so this also fixes the spelling
  // the service uses.
  for (const char* header : {"Authorization", "x-csrf-token", "x-scope", "Content-Type"}) {
    EXPECT_NE(allowed.find(header), std::string::npos) << header;
  }
  // A foreign origin is turned away by leaving the header out, and the browser then withholds the
  // answer from the page.
  const auto foreign = client->Options("/auth/session", {{"Origin", "https://evil.example"}});
  EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Origin"));
}

TEST_F(SessionTest, WritesNeedTheCurrentCsrfToken) {
  const Account account = sign_in("csrf");
  const std::string body = compact_text(Json{{"fullName", "Ada"}});
  const httplib::Headers token_only{{"Authorization", "QuomaSession " + account.token}};
  httplib::Headers wrong = token_only;
  wrong.emplace("x-csrf-token", std::string(64, '0'));

  // A missing CSRF header and one that does not match are refused alike, though the bearer token
  // is valid in both calls.
  EXPECT_EQ(call("PATCH", api("/auth/profile"), body, token_only).status, 403);
  EXPECT_EQ(call("PATCH", api("/auth/profile"), body, wrong).status, 403);
  const Answer accepted = call("PATCH", api("/auth/profile"), body, bearer(account));
  ASSERT_EQ(accepted.status, 200);
  EXPECT_EQ(accepted.json()["displayName"], "Ada");

  // Rotation makes the CSRF token held in account stale but leaves the session alive. A client
  // recovers by reading the session, which needs no CSRF token, and taking the new one from the
  // answer.
  call("POST", api("/__test/csrf/rotate"), compact_text(Json{{"email", account.email}}));
  EXPECT_EQ(call("PATCH", api("/auth/profile"), body, bearer(account)).status, 403);
  const std::string renewed = call("GET", api("/auth/session"), "", token_only).json()["csrfToken"];
  EXPECT_NE(renewed, account.csrf);
  // Built from token_only, because httplib::Headers is a multimap: emplace on headers that already
  // hold an x-csrf-token would add a second one instead of replacing it.
  httplib::Headers fresh = token_only;
  fresh.emplace("x-csrf-token", renewed);
  EXPECT_EQ(call("PATCH", api("/auth/profile"), compact_text(Json{{"gender", "female"}}), fresh)
                .json()["gender"],
            "female");
}

TEST_F(SessionTest, LogoutRevokesTheBearerTokenAndExpiryEndsIt) {
  const Account first = sign_in("revoke");
  EXPECT_EQ(call("POST", api("/auth/logout"), "", bearer(first)).status, 200);
  EXPECT_EQ(call("GET", api("/auth/session"), "", bearer(first)).status, 401);

  // The first session is gone after logout, so expiry needs one of its own. The 200 before the
  // clock moves shows that the later 401 comes from the shift.
  const Account second = sign_in("expiry");
  EXPECT_EQ(call("GET", api("/auth/session"), "", bearer(second)).status, 200);
  // This is 2,678,400,000 ms, more than a signed 32-bit integer holds (2,147,483,647), hence the
  // LL and the 64-bit type.
  const std::int64_t thirty_one_days = 31LL * 24 * 60 * 60 * 1000;
  call("POST", api("/__test/clock"), compact_text(Json{{"offsetMs", thirty_one_days}}));
  EXPECT_EQ(call("GET", api("/auth/session"), "", bearer(second)).status, 401);
  // Sync has to refuse the expired session too, not just the account calls.
  EXPECT_EQ(pull(second, 0).status, 401);
}

TEST_F(SessionTest, ProfileAvatarAndPreferencesShowInTheSessionAnswer) {
  const Account account = sign_in("prefs");
  EXPECT_EQ(call("PUT", api("/auth/prefs/work-mounts"), R"({"workMountIds":["w1","w2"]})",
                 bearer(account))
                .status,
            200);
  EXPECT_EQ(call("PUT", api("/auth/prefs/favorites"),
                 R"({"favorites":[{"kind":"project","id":"p1"}]})", bearer(account))
                .status,
            200);
  EXPECT_EQ(
      call("PUT", api("/auth/prefs/time-zone"), R"({"timeZone":"Europe/Berlin"})", bearer(account))
          .status,
      200);
  // Each body breaks one rule: a string where a list belongs, a favorite whose kind is a number,
  // and a time zone with a blank in its name.
  for (const auto& [path, body] : std::vector<std::pair<std::string, std::string>>{
           {"/auth/prefs/work-mounts", R"({"workMountIds":"w1"})"},
           {"/auth/prefs/favorites", R"({"favorites":[{"kind":1}]})"},
           {"/auth/prefs/time-zone", R"({"timeZone":"Europe/Ber lin"})"}}) {
    EXPECT_EQ(call("PUT", api(path), body, bearer(account)).status, 400) << path;
  }
  EXPECT_EQ(call("PATCH", api("/auth/profile"), R"({"gender":"other"})", bearer(account)).status,
            400);

  // The explicit length 3 takes exactly the three leading bytes, and 100 filler bytes make it 103.
  // This is no complete picture, and it must come back byte for byte, so a service that re-encoded
  // uploads would fail here.
  const std::string image = std::string("\xff\xd8\xff", 3) + std::string(100, 'x');
  const Answer uploaded = call("POST", api("/auth/avatar"), image, bearer(account), "image/jpeg");
  ASSERT_EQ(uploaded.status, 200) << uploaded.body;
  const std::string avatar_url = uploaded.json()["avatarUrl"];
  // The address is used as returned, without api(), and needs no credentials.
  EXPECT_EQ(call("GET", avatar_url).body, image);

  // Read after the refused writes above, so it also shows that a 400 leaves the saved preferences
  // as they were.
  const Json session = call("GET", api("/auth/session"), "", bearer(account)).json();
  EXPECT_EQ(session["workMountIds"], Json::parse(R"(["w1","w2"])"));
  EXPECT_EQ(session["favorites"][0]["id"], "p1");

  const Answer removed = call("DELETE", api("/auth/avatar"), "", bearer(account));
  EXPECT_TRUE(removed.json()["avatarUrl"].is_null());
  EXPECT_EQ(call("GET", avatar_url).status, 404);

  EXPECT_EQ(call("POST", api("/auth/feedback"),
                 R"({"type":"bug","message":"It broke","locale":"de","systemInfo":"UA: x"})",
                 bearer(account))
                .status,
            200);
  EXPECT_EQ(call("POST", api("/auth/feedback"), R"({"type":"rant","message":"x"})", bearer(account))
                .status,
            400);

  auto client = client_for(service_.url());
  // The four strings are the name, content, file name and content type. An empty file name makes a
  // plain form field, so only the last entry is sent as a file.
  const httplib::MultipartFormDataItems form = {
      {"type", "idea", "", ""},
      {"message", "Add colours", "", ""},
      {"locale", "en", "", ""},
      {"systemInfo", "UA: x", "", ""},
      {"attachments", "PNGDATA", "shot.png", "image/png"}};
  const auto multipart = client->Post("/auth/feedback", bearer(account), form);
  ASSERT_TRUE(multipart);
  EXPECT_EQ(multipart->status, 200) << multipart->body;
}

TEST_F(SessionTest, InjectedFaultsAnswerAsConfiguredAndTheServiceKeepsServing) {
  // count 2 covers exactly the next two matching requests, and the third is served normally again.
  call("POST", api("/__test/faults"),
       R"({"method":"GET","path":"/auth/session","count":2,"status":503})");
  EXPECT_EQ(call("GET", api("/auth/session")).status, 503);
  EXPECT_EQ(call("GET", api("/auth/session")).status, 503);
  EXPECT_EQ(call("GET", api("/auth/session")).status, 200);

  // With no count the fault applies once, as the 200 after the cut shows. call reports a request
  // that got no HTTP answer as status 0.
  call("POST", api("/__test/faults"), R"({"method":"GET","path":"/auth/session","drop":true})");
  EXPECT_EQ(call("GET", api("/auth/session")).status, 0) << "the connection is cut";
  EXPECT_EQ(call("GET", api("/auth/session")).status, 200);

  call("POST", api("/__test/faults"), R"({"method":"GET","path":"/auth/session","hangMs":400})");
  // The clock starts after the fault is set, so only the delayed request is timed. There is a
  // lower bound and no upper one, so a slow machine cannot fail the test.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(call("GET", api("/auth/session")).status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

}  // namespace
}  // namespace quoma::service::testing
