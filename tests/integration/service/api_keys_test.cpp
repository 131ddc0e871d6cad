// Personal API keys through their routes: made once and shown once, listed without the key,
// tested, expiring and revoked, each change carrying the CSRF token.
#include <regex>

#include "audit_log.h"
#include "workspace_fixture.h"

namespace quoma::service::testing {
namespace {

// Drives the API key routes of a running service over HTTP and checks each answer together with
// what the listing shows afterwards. Keys are made, listed and revoked through a session, while
// `probe` presents nothing but the key, so a test can tell what the key is worth by itself.
// Results are read back through the routes, not from the database. Expiry is tested by moving the
// service's test clock, not by waiting.
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

class ApiKeysTest : public WorkspaceTest {
 protected:
  ApiKeysTest() : owner_(sign_in("owner")) {}

  Answer create(const Account& who, const Json& body) {
    return as(who, "POST", "/auth/api-keys", body);
  }

  // EXPECT is used because ASSERT returns without a value and so does not compile in a function
  // returning Json. After a failed creation the test goes on with the error body.
  Json created(const Json& body) {
    const Answer answer = create(owner_, body);
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json();
  }

  // Sends no session and no CSRF token, so the status depends on the key in the body.
  Answer probe(const std::string& key) {
    return call("POST", api("/auth/api-keys/test"), compact_text(Json{{"key", key}}));
  }

  Json listed(const Account& who) {
    const Answer answer = as(who, "GET", "/auth/api-keys");
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json()["keys"];
  }

  // ASSERT works here because the function returns void, but a failure leaves only this helper;
  // the calling test carries on.
  void move_clock(std::int64_t offset_ms) {
    ASSERT_EQ(
        call("POST", api("/__test/clock"), compact_text(Json{{"offsetMs", offset_ms}})).status,
        200);
  }

  Account owner_;
};

TEST_F(ApiKeysTest, AKeyIsShownOnceListedByItsPrefixTestedAndRevokedAtOnce) {
  const Answer answer = create(owner_, {{"name", "Cached?"}});
  ASSERT_EQ(answer.status, 200);
  const auto cache = answer.headers.find("Cache-Control");
  ASSERT_NE(cache, answer.headers.end());
  EXPECT_EQ(cache->second, "no-store");
  // Revoked so that the listing below holds just the two keys made next.
  ASSERT_EQ(
      as(owner_, "DELETE", "/auth/api-keys/" + answer.json()["record"]["id"].get<std::string>())
          .status,
      200);

  const Json made = created(
      {{"name", "  Desktop assistant "}, {"scopes", {"quoma.tasks.read", "quoma.tasks.write"}}});
  const std::string key = made["key"];
  // Four characters of prefix and 64 hex digits, 68 in all.
  EXPECT_TRUE(std::regex_match(key, std::regex("cvq_[0-9a-f]{64}"))) << key;
  const Json& record = made["record"];
  EXPECT_EQ(record["name"], "Desktop assistant");
  EXPECT_EQ(record["workspaceId"], owner_.workspace_id);
  EXPECT_EQ(record["scopes"], Json({"quoma.tasks.read", "quoma.tasks.write"}));
  // Twelve characters are "cvq_" and the first 8 hex digits, which leaves 56 digits that the
  // listing must not reveal.
  EXPECT_EQ(record["keyPrefix"], key.substr(0, 12));
  EXPECT_TRUE(record["lastUsedAt"].is_null());
  EXPECT_TRUE(record["expiresAt"].is_null());

  const Json second = created({{"name", "Reader"}, {"scopes", {"quoma.tasks.read"}}});
  EXPECT_NE(second["key"], made["key"]);
  const Json keys = listed(owner_);
  ASSERT_EQ(keys.size(), 2u);
  // The newest key comes first, so `second` is at 0 and the earlier key at 1.
  EXPECT_EQ(keys[0]["id"], second["record"]["id"]);
  // Compares the whole record with the one creation returned. The listing is taken before the
  // first probe, while `lastUsedAt` is still null as checked above.
  EXPECT_EQ(keys[1], record);
  // Searches the raw body, so the hidden digits would be found in whichever field they appeared.
  EXPECT_EQ(as(owner_, "GET", "/auth/api-keys").body.find(key.substr(12)), std::string::npos);

  // The spaces and the newline around a pasted key must not make it fail.
  const Answer ok = probe("  " + key + "\n");
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.json()["ok"], true);
  EXPECT_FALSE(ok.json()["workspaceName"].get<std::string>().empty());
  EXPECT_EQ(ok.json()["workspaceId"], owner_.workspace_id);

  const std::string path = "/auth/api-keys/" + record["id"].get<std::string>();
  EXPECT_EQ(as(owner_, "DELETE", path).status, 200);
  // The same key passed a moment ago, so this shows that revoking works from the next request on.
  // A second DELETE then finds nothing and gets 404.
  const Answer refused = probe(key);
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.json()["ok"], false);
  EXPECT_EQ(as(owner_, "DELETE", path).status, 404);
  EXPECT_EQ(listed(owner_).size(), 1u);
}

TEST_F(ApiKeysTest, UnknownAndMalformedKeysAreNotRecognised) {
  // A stored key makes sure the lookups below do not fail merely because there are no keys at all.
  created({{"name", "Real"}});
  // Malformed keys, up to one of 504 characters, must get the same 401 as a well-formed but
  // unknown key, not a 400.
  const std::vector<std::string> keys = {"", "cvq_", "cvq_" + std::string(64, '0'), "not a key",
                                         "cvq_" + std::string(500, 'a')};
  for (const auto& key : keys) {
    EXPECT_EQ(probe(key).status, 401) << key;
  }
}

TEST_F(ApiKeysTest, ChangesNeedTheCsrfTokenAndASession) {
  const Json made = created({{"name", "Kept"}});
  const std::string path = "/auth/api-keys/" + made["record"]["id"].get<std::string>();
  // Keeps the session and leaves out the CSRF token: that gives 403, whereas a request without a
  // session gives 401.
  const auto without_csrf = bearer(owner_, false);
  EXPECT_EQ(call("POST", api("/auth/api-keys"), R"({"name":"Sneaky"})", without_csrf).status, 403);
  EXPECT_EQ(call("DELETE", api(path), "", without_csrf).status, 403);
  EXPECT_EQ(call("GET", api("/auth/api-keys")).status, 401);
  EXPECT_EQ(call("POST", api("/auth/api-keys"), R"({"name":"Anonymous"})").status, 401);
  // One key that still works shows that the refused requests neither added nor removed anything.
  EXPECT_EQ(listed(owner_).size(), 1u);
  EXPECT_EQ(probe(made["key"]).status, 200);
}

TEST_F(ApiKeysTest, AKeyExpiresAfterItsDaysAndIsRefusedAtOnce) {
  const Json made = created({{"name", "Day"}, {"expiresInDays", 1}});
  const Json& record = made["record"];
  const auto created_at = ms_from_iso(record["createdAt"]);
  const auto expires_at = ms_from_iso(record["expiresAt"]);
  // Both times are optionals and are dereferenced below, so the test must stop here if either
  // failed to parse.
  ASSERT_TRUE(created_at && expires_at);
  EXPECT_EQ(*expires_at - *created_at, kDayMs);
  const Json quarter = created({{"name", "Quarter"}, {"expiresInDays", 90}})["record"];
  // If both times failed to parse, the difference would be 0 and not 7,776,000,000 ms, so the
  // fallback cannot hide an error.
  EXPECT_EQ(
      ms_from_iso(quarter["expiresAt"]).value_or(0) - ms_from_iso(quarter["createdAt"]).value_or(0),
      90 * kDayMs);

  // One minute short of the day leaves room for the time the requests themselves take.
  move_clock(kDayMs - 60 * 1000);
  EXPECT_EQ(probe(made["key"]).status, 200);
  move_clock(kDayMs);
  EXPECT_EQ(probe(made["key"]).status, 401);
  // The expired key stays in the listing with its expiry unchanged. It is at 1 because "Quarter"
  // was made later.
  EXPECT_EQ(listed(owner_)[1]["expiresAt"], record["expiresAt"]);
  move_clock(0);
}

TEST_F(ApiKeysTest, KeysActOnlyInTheOwnersWorkspacesAndOnlyTheOwnerRevokes) {
  const Account other = sign_in("other");
  const std::string shared = team({{&owner_, "owner"}, {&other, "guest"}}, "company", "Studio");
  const Json in_team = created({{"name", "Studio key"}, {"workspaceId", shared}});
  EXPECT_EQ(in_team["record"]["workspaceId"], shared);
  EXPECT_EQ(probe(in_team["key"]).json()["workspaceName"], "Studio");

  // A workspace the caller does not belong to gets the same 404 as one that does not exist.
  EXPECT_EQ(create(other, {{"name", "Theirs"}, {"workspaceId", owner_.workspace_id}}).status, 404);
  // Being a guest in the key's workspace is not enough to revoke it, and the key is missing from
  // the guest's own listing too.
  EXPECT_EQ(
      as(other, "DELETE", "/auth/api-keys/" + in_team["record"]["id"].get<std::string>()).status,
      404);
  EXPECT_TRUE(listed(other).empty());

  // A member who leaves the workspace takes the key's rights along.
  EXPECT_EQ(as(owner_, "DELETE", path_of(shared) + "/members/" + other.user_id).status, 200);
  // `created` acts for the owner, so this key is made directly as `other`. With no workspace
  // named, creation and use still succeed after the removal from the team.
  const Json others_key = [&] {
    const Answer answer = create(other, {{"name", "Own"}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json();
  }();
  EXPECT_EQ(probe(others_key["key"]).status, 200);
}

TEST_F(ApiKeysTest, MalformedCreationsAreRefusedWithReasons) {
  struct Case {
    Json body;
    int status;
    const char* error;
  };
  // A list with an unknown scope is `invalid_scope`, while scopes of the wrong JSON type are
  // `invalid_request`. The blank name fails because names are trimmed first.
  const std::vector<Case> cases = {
      {{{"name", "   "}}, 400, "invalid_name"},
      {{{"name", std::string(201, 'n')}}, 400, "invalid_name"},
      {{{"name", "k"}, {"scopes", {"quoma.tasks.admin"}}}, 400, "invalid_scope"},
      {{{"name", "k"}, {"scopes", "quoma.tasks.read"}}, 400, "invalid_request"},
      {{{"name", "k"}, {"expiresInDays", 0}}, 400, "invalid_request"},
      {{{"name", "k"}, {"expiresInDays", 100000}}, 400, "invalid_request"},
      {{{"name", "k"}, {"workspaceId", "nowhere"}}, 404, "workspace_not_found"},
  };
  for (const auto& c : cases) {
    const Answer answer = create(owner_, c.body);
    EXPECT_EQ(answer.status, c.status) << c.body.dump() << " " << answer.body;
    EXPECT_EQ(answer.json()["error"], c.error) << c.body.dump();
  }
  EXPECT_TRUE(listed(owner_).empty());
  // Without scopes in the request, the key gets read access only.
  const Json read_only = created({{"name", "Default"}});
  EXPECT_EQ(read_only["record"]["scopes"], Json({"quoma.tasks.read"}));
}

}  // namespace
}  // namespace quoma::service::testing
