/*
 * Checks which URLs the opener command lets through. An authority first admits the call and hands
 * back its grants, then check_open_url weighs the URL against the scopes behind those grants and
 * returns a refusal text, or nullopt when the URL may be opened. The fixture runs both steps
 * against the app's own permissions, while the last test builds a small authority by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/permissions/acl.hpp"
#include "src/lib/commands.hpp"

namespace quoma::config {
namespace {

struct UrlCase {
  const char* url;
  bool admitted;
};

class OpenUrl : public ::testing::Test {
 protected:
  std::optional<std::string> check(const std::string& url,
                                   const std::optional<std::string>& with = std::nullopt) {
    CallCheck call =
        authority->check_call("plugin:opener|open_url", "main", "main", Origin::local());
    // The command itself is admitted whatever the URL, so a refusal seen by the tests comes from
    // the scope check and not from a missing grant.
    EXPECT_TRUE(call.admitted);
    return check_open_url(*authority, call.grants, url, with);
  }

  std::shared_ptr<const PermissionAuthority> authority =
      make_app_permission_authority(quoma::native_command_names());
};

TEST_F(OpenUrl, AdmitsTheFourSchemesOnly) {
  const UrlCase cases[] = {
      {"https://example.com/a?b=c#d", true}, {"http://example.com", true},
      {"mailto:someone@example.com", true},  {"tel:+491234", true},
      {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
      {"HTTPS://EXAMPLE.COM/", false},  // patterns are case-sensitive
      {"ftp://example.com/", false},
  };
  for (const UrlCase& c : cases) {
    std::optional<std::string> refusal = check(c.url);
    EXPECT_EQ(!refusal.has_value(), c.admitted) << c.url;
    if (refusal) {
      EXPECT_EQ(*refusal, std::string("Not allowed to open url ") + c.url);
    }
  }
}

TEST_F(OpenUrl, RefusesTextTheLauncherWouldReinterpret) {
  // The explicit length 17 keeps the NUL and the x after it: 15 characters of URL plus two.
  // Without it the string would end at the NUL and become a plain URL.
  for (const std::string& url :
       {std::string("https://example.com/a b"), std::string("https://example.com/\tx"),
        std::string("https://example.com/\nx"), std::string("https://example.com/\x7f"),
        std::string("https://ex.com/\0x", 17), std::string(" https://example.com/"),
        std::string("https://"), std::string("https:///path"), std::string("https:example.com"),
        std::string("https://user@/"), std::string("1https://example.com")}) {
    EXPECT_EQ(check(url), "Not allowed to open url " + url) << url;
  }
}

TEST_F(OpenUrl, RefusesACallThatNamesAProgram) {
  // An https URL like this one is admitted when no program is named; the refusal text is the same
  // as for a bad URL.
  EXPECT_EQ(check("https://example.com/", "firefox"),
            "Not allowed to open url https://example.com/");
}

TEST(OpenUrlScope, DenyEntryWinsAndCommandScopesJoinTheGlobalOne) {
  CommandGrant grant;
  grant.window_patterns.push_back(*GlobPattern::compile("main"));
  grant.scope_id = 1;
  CommandTable allow;
  allow["plugin:opener|open_url"] = {grant};
  ScopeStore scopes;
  // The grant's scope_id 1 picks this entry. Its first list allows and its second denies, so
  // bad.example.com matches both and is refused.
  scopes.command_scopes[1] = {{{{"url", "https://*.example.com/*"}}},
                              {{{"url", "https://bad.example.com/*"}}}};
  // Global scopes are keyed by plugin name; tel:1 passes only through this one.
  scopes.global_scopes["opener"] = {{{{"url", "tel:*"}}}, {}};
  PermissionAuthority authority({}, std::move(allow), {}, std::move(scopes), true);
  CallCheck call = authority.check_call("plugin:opener|open_url", "main", "main", Origin::local());
  ASSERT_TRUE(call.admitted);
  EXPECT_EQ(check_open_url(authority, call.grants, "https://www.example.com/x", std::nullopt),
            std::nullopt);
  EXPECT_EQ(check_open_url(authority, call.grants, "tel:1", std::nullopt), std::nullopt);
  EXPECT_EQ(check_open_url(authority, call.grants, "https://bad.example.com/x", std::nullopt),
            "Not allowed to open url https://bad.example.com/x");
}

}  // namespace
}  // namespace quoma::config
