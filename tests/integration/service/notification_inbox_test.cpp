// The notification inbox of a signed-in user: seeded notifications, the unread count, marking
// them read and the e-mail digest preference.
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

// Tests the inbox routes by seeding notifications through a test control route and reading them
// back as the signed-in user. The helpers seed, unread and inbox check for status 200 themselves,
// so tests of refused requests use call directly. Reads are sent without the CSRF token, which
// only changes need. Many tests sign in a second user to show that one user's actions leave the
// other's notifications and preferences alone.
class NotificationInboxTest : public ServiceTest {
 protected:
  // Adds the account's e-mail address to the given fields to name the receiver, and returns the
  // new notification's id, or an empty string if the answer has none.
  std::string seed(const Account& account, const Json& fields) {
    Json body = fields;
    body["email"] = account.email;
    const Answer answer = call("POST", api("/__test/notifications"), compact_text(body));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json().value("id", "");
  }

  // An answer without the count gives -1, which no expected count can equal, so the check that
  // follows fails.
  std::int64_t unread(const Account& account) {
    const Answer answer =
        call("GET", api("/auth/notifications/unread-count"), "", bearer(account, false));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json().value("unread_count", -1);
  }

  // The query is appended to the path as it is, so it must bring its own question mark, as in
  // "?limit=2".
  Json inbox(const Account& account, const std::string& query = "") {
    const Answer answer =
        call("GET", api("/auth/notifications/inbox" + query), "", bearer(account, false));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json();
  }
};

TEST_F(NotificationInboxTest, ServesTheNewestFirstWithTheirTargetsAndTheUnreadCount) {
  const Account account = sign_in("inbox");
  const Account other = sign_in("inbox-other");
  // The order of seeding matters: the inbox lists the newest first, so Third is expected at index
  // 0 and First at index 2.
  seed(account, {{"title", "First"}});
  seed(account, {{"title", "Second"}, {"body", "Details"}, {"url", "/item/abc"}});
  seed(account, {{"title", "Third"}, {"url", "https://elsewhere.test/x"}});
  seed(other, {{"title", "Not yours"}});

  EXPECT_EQ(unread(account), 3);
  const Json page = inbox(account);
  EXPECT_EQ(page["unread_count"], 3);
  ASSERT_EQ(page["items"].size(), 3u);
  EXPECT_EQ(page["items"][0]["title"], "Third");
  EXPECT_EQ(page["items"][0]["payload"]["url"], "https://elsewhere.test/x");
  // Optional parts are left out, not sent as null: no body here, and no payload for First, which
  // has no url. In contrast, read_at is present and null until the notification is read.
  EXPECT_FALSE(page["items"][0].contains("body"));
  EXPECT_EQ(page["items"][1]["title"], "Second");
  EXPECT_EQ(page["items"][1]["body"], "Details");
  EXPECT_EQ(page["items"][1]["payload"]["url"], "/item/abc");
  EXPECT_EQ(page["items"][2]["title"], "First");
  EXPECT_FALSE(page["items"][2].contains("payload"));
  for (const auto& item : page["items"]) {
    EXPECT_TRUE(item["read_at"].is_null());
    EXPECT_EQ(item["id"].get<std::string>().size(), 32u);
    EXPECT_TRUE(item["created_at"].get<std::string>().ends_with("Z"));
  }
  EXPECT_EQ(inbox(account, "?limit=2")["items"].size(), 2u);
  EXPECT_EQ(inbox(other)["items"].size(), 1u);
}

TEST_F(NotificationInboxTest, AnInboxPageHoldsOneToFiftyNotifications) {
  const Account account = sign_in("inbox-limit");
  // 25 notifications are more than the default page of 20 and fewer than the largest page of 50,
  // so both limits show in the counts.
  for (int i = 0; i < 25; ++i) seed(account, {{"title", "N" + std::to_string(i)}});
  EXPECT_EQ(inbox(account)["items"].size(), 20u) << "twenty without a limit";
  EXPECT_EQ(inbox(account, "?limit=50")["items"].size(), 25u);
  // Numbering starts at 0, so the newest of the 25 is N24.
  EXPECT_EQ(inbox(account, "?limit=1")["items"][0]["title"], "N24");
  // Limits outside 1 to 50, fractions, words and an empty value are refused, not rounded or
  // replaced by the default.
  for (const char* query : {"?limit=0", "?limit=51", "?limit=abc", "?limit=2.5", "?limit="}) {
    SCOPED_TRACE(query);
    const Answer answer =
        call("GET", api(std::string("/auth/notifications/inbox") + query), "", bearer(account));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json()["error"], "invalid_request");
  }
}

TEST_F(NotificationInboxTest, MarkingReadNeedsTheCsrfTokenAndTheUsersOwnNotification) {
  const Account account = sign_in("inbox-read");
  const Account other = sign_in("inbox-read-other");
  const std::string first = seed(account, {{"title", "First"}});
  seed(account, {{"title", "Second"}});
  const std::string foreign = seed(other, {{"title", "Foreign"}});
  // Marks one notification as the first account, with or without its CSRF token, and leaves the
  // status for the test to judge.
  const auto read = [&](const std::string& id, bool with_csrf) {
    return call("PATCH", api("/auth/notifications/" + id + "/read"), "",
                bearer(account, with_csrf));
  };

  EXPECT_EQ(read(first, false).status, 403);
  // The request without the token was refused before it changed anything: both notifications are
  // still unread.
  EXPECT_EQ(unread(account), 2);
  EXPECT_EQ(read(foreign, true).status, 404) << "another user's notification";
  // An unknown id gets the same 404 as another user's notification, so the status does not tell
  // whether an id exists.
  EXPECT_EQ(read("no-such-id", true).status, 404);
  EXPECT_EQ(unread(other), 1);

  ASSERT_EQ(read(first, true).status, 200);
  EXPECT_EQ(unread(account), 1);
  // First was seeded before Second, so it stands at index 1.
  const std::string read_at = inbox(account)["items"][1]["read_at"];
  EXPECT_TRUE(read_at.ends_with("Z"));
  // The clock moves on a minute so that a second marking, if it wrote the time again, would give a
  // different read_at.
  ASSERT_EQ(call("POST", api("/__test/clock"), R"({"offsetMs":60000})").status, 200);
  ASSERT_EQ(read(first, true).status, 200);
  EXPECT_EQ(inbox(account)["items"][1]["read_at"], read_at) << "a read one keeps its first time";
  EXPECT_TRUE(inbox(account)["items"][0]["read_at"].is_null());

  EXPECT_EQ(call("POST", api("/auth/notifications/read-all"), "", bearer(account, false)).status,
            403);
  ASSERT_EQ(call("POST", api("/auth/notifications/read-all"), "", bearer(account)).status, 200);
  EXPECT_EQ(unread(account), 0);
  EXPECT_EQ(unread(other), 1) << "read-all touches only the caller's notifications";
}

TEST_F(NotificationInboxTest, TheEmailDigestPreferenceIsKeptPerUser) {
  const Account account = sign_in("inbox-prefs");
  const Account other = sign_in("inbox-prefs-other");
  const auto preferences = [&](const Account& who) {
    return call("GET", api("/auth/notifications/preferences"), "", bearer(who, false)).json();
  };
  // Saves as the first account; the token is sent unless a test leaves it out on purpose.
  const auto save = [&](const std::string& body, bool with_csrf = true) {
    return call("PATCH", api("/auth/notifications/preferences"), body, bearer(account, with_csrf));
  };

  // The digest is off until the user turns it on.
  EXPECT_EQ(preferences(account)["settings"]["email_digest"], false);
  EXPECT_EQ(save(R"({"settings":{"email_digest":true}})", false).status, 403);
  const Answer saved = save(R"({"settings":{"email_digest":true}})");
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(saved.json()["settings"]["email_digest"], true);
  EXPECT_EQ(preferences(account)["settings"]["email_digest"], true);
  EXPECT_EQ(preferences(other)["settings"]["email_digest"], false);

  // The preference must be a JSON boolean inside a settings object: "yes" and 1 are not taken for
  // true, and a missing or null settings is refused too.
  for (const char* body :
       {R"({"settings":{"email_digest":"yes"}})", R"({"settings":{"email_digest":1}})",
        R"({"settings":true})", "{}", R"({"settings":null})"}) {
    SCOPED_TRACE(body);
    const Answer answer = save(body);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json()["error"], "invalid_request");
  }
  // The value is still true, so the refused bodies neither changed nor reset it.
  EXPECT_EQ(preferences(account)["settings"]["email_digest"], true);
  // Saving false must turn the digest off again and not be read as a preference that was left out.
  ASSERT_EQ(save(R"({"settings":{"email_digest":false}})").status, 200);
  EXPECT_EQ(preferences(account)["settings"]["email_digest"], false);
}

// Calls each route with no credentials at all. The id abc names no notification and the
// preferences body is well formed, so 401 shows that the session is checked before the id is
// looked up.
TEST_F(NotificationInboxTest, EveryRouteNeedsASession) {
  const struct {
    const char* method;
    const char* path;
    const char* body;
  } routes[] = {
      {"GET", "/auth/notifications/unread-count", ""},
      {"GET", "/auth/notifications/inbox", ""},
      {"PATCH", "/auth/notifications/abc/read", ""},
      {"POST", "/auth/notifications/read-all", ""},
      {"GET", "/auth/notifications/preferences", ""},
      {"PATCH", "/auth/notifications/preferences", R"({"settings":{"email_digest":true}})"},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(std::string(route.method) + " " + route.path);
    const Answer answer = call(route.method, api(route.path), route.body);
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.json()["error"], "unauthorized");
  }
}

TEST_F(NotificationInboxTest, RefusesForeignOriginsOtherHostsAndBodiesOfOtherTypes) {
  const Account account = sign_in("inbox-guard");
  const std::string id = seed(account, {{"title", "Guarded"}});
  // These headers hold a valid session and CSRF token, so the Origin alone causes the refusal.
  httplib::Headers foreign = bearer(account);
  foreign.emplace("Origin", "https://x.test");
  EXPECT_EQ(call("PATCH", api("/auth/notifications/" + id + "/read"), "", foreign).status, 403);
  EXPECT_EQ(call("POST", api("/auth/notifications/read-all"), "", foreign).status, 403);
  EXPECT_EQ(unread(account), 1);
  // The body is refused with 415 for its declared type, although session and token are valid.
  const Answer text = call("PATCH", api("/auth/notifications/preferences"), "email_digest=true",
                           bearer(account), "text/plain");
  EXPECT_EQ(text.status, 415);
  // A Host that is not the service's own is refused with 421, for reading as well as for changing.
  // This matters when another site's name is made to resolve to the service's address.
  httplib::Headers rebound = bearer(account);
  rebound.emplace("Host", "rebound.example");
  EXPECT_EQ(call("GET", api("/auth/notifications/inbox"), "", rebound).status, 421);
  EXPECT_EQ(call("POST", api("/auth/notifications/read-all"), "", rebound).status, 421);
  // Neither read-all request got through: the notification is still unread.
  EXPECT_EQ(unread(account), 1);
  // The app's own origin is accepted, so the check does not refuse every request that carries an
  // Origin.
  httplib::Headers app = bearer(account);
  app.emplace("Origin", "quoma-app://localhost");
  EXPECT_EQ(call("PATCH", api("/auth/notifications/" + id + "/read"), "", app).status, 200);
}

// The control route tells the cases apart: an unknown user is 404, while a missing title or one
// that is not text is 400.
TEST_F(NotificationInboxTest, SeedingNeedsAKnownUserAndATitle) {
  const Account account = sign_in("inbox-seed");
  EXPECT_EQ(call("POST", api("/__test/notifications"),
                 compact_text(Json{{"email", "nobody@test.local"}, {"title", "x"}}))
                .status,
            404);
  EXPECT_EQ(call("POST", api("/__test/notifications"), compact_text(Json{{"email", account.email}}))
                .status,
            400);
  EXPECT_EQ(call("POST", api("/__test/notifications"),
                 compact_text(Json{{"email", account.email}, {"title", 5}}))
                .status,
            400);
}

}  // namespace
}  // namespace quoma::service::testing
