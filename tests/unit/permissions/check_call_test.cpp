/*
 * Exercises the decision whether a call may go ahead, given its key, window, webview and origin.
 * The first two tests ask the program's own authority; the later ones ask small tables built here,
 * with a denylist, webview patterns and a remote grant that the program's table does not have. An
 * admitted call brings back the grants that matched, and the last test passes those on to look up
 * their scopes.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/permissions/acl.hpp"
#include "src/lib/commands.hpp"

namespace quoma::config {
namespace {

// One refused call. The webview is not part of it because the test passes "main" each time.
struct Refused {
  const char* name;
  const char* key;
  const char* window;
  Origin origin;
};

TEST(AppCheckCall, RefusesWithTheKeyAsSent) {
  auto authority = make_app_permission_authority(quoma::native_command_names());
  // The first four vary a granted call, "credential_get" from local "main", in one respect each:
  // window, origin, letter case, name. The last two are well-formed facility keys that have no
  // grant.
  const Refused cases[] = {
      {"another window", "credential_get", "settings", Origin::local()},
      {"remote origin", "credential_get", "main", Origin::remote("https://example.com/")},
      {"other letter case", "Credential_get", "main", Origin::local()},
      {"unknown bare name", "credential_list", "main", Origin::local()},
      {"window operation not granted", "plugin:window|close", "main", Origin::local()},
      {"facility not granted", "plugin:global-shortcut|register", "main", Origin::local()},
  };
  for (const Refused& c : cases) {
    CallCheck check = authority->check_call(c.key, c.window, "main", c.origin);
    EXPECT_FALSE(check.admitted) << c.name;
    // The key appears unchanged, so "Credential_get" keeps its capital in the message.
    EXPECT_EQ(check.refusal, std::string("Command ") + c.key + " not allowed by ACL") << c.name;
  }
}

TEST(AppCheckCall, AdmitsGrantedKeysFromMain) {
  auto authority = make_app_permission_authority(quoma::native_command_names());
  for (const char* key : {"plugin:window|set_title", "credential_get", "plugin:event|listen"}) {
    CallCheck check = authority->check_call(key, "main", "main", Origin::local());
    EXPECT_TRUE(check.admitted) << key;
    EXPECT_FALSE(check.grants.empty()) << key;
  }
}

// The text must be a valid pattern, as the compiled result is dereferenced without a check.
GlobPattern glob(const char* text) { return *GlobPattern::compile(text); }

// Sets no origin and no webview pattern, relying on a new grant standing for local content.
CommandGrant local_grant(const char* window) {
  CommandGrant grant;
  grant.window_patterns.push_back(glob(window));
  return grant;
}

// A table of its own, exercising what the program's table does not.
PermissionAuthority test_authority(bool app_manifest_present) {
  CommandTable allow;
  // Also placed in the denylist below, to set the two lists against each other; "title" is allowed
  // alone, as the control.
  allow["plugin:window|close"] = {local_grant("main")};
  allow["plugin:window|title"] = {local_grant("main")};
  CommandGrant by_webview;
  // Matches none of the windows used in the tests, so a call admitted by this grant got in through
  // its webview.
  by_webview.window_patterns.push_back(glob("nomatch"));
  by_webview.webview_patterns.push_back(glob("panel-[0-9]"));
  allow["plugin:webview|webview_size"] = {by_webview};
  CommandGrant remote;
  remote.origin.kind = Origin::Kind::remote;
  remote.origin.url_pattern = glob("https://docs.example.com/*");
  // Open to every window, which leaves the origin as the one thing that can refuse a call.
  remote.window_patterns.push_back(glob("*"));
  allow["plugin:os|version"] = {remote};

  CommandTable deny;
  deny["plugin:window|close"] = {local_grant("main")};
  return PermissionAuthority({}, std::move(allow), std::move(deny), {}, app_manifest_present);
}

TEST(CheckCall, DenylistWinsOverAllowlist) {
  PermissionAuthority authority = test_authority(true);
  EXPECT_FALSE(
      authority.check_call("plugin:window|close", "main", "main", Origin::local()).admitted);
  // Shows that the denial above is tied to its key and does not shut out the window as a whole.
  EXPECT_TRUE(
      authority.check_call("plugin:window|title", "main", "main", Origin::local()).admitted);
}

TEST(CheckCall, WebviewPatternMatchesWhenWindowDoesNot) {
  PermissionAuthority authority = test_authority(true);
  EXPECT_TRUE(
      authority.check_call("plugin:webview|webview_size", "main", "panel-3", Origin::local())
          .admitted);
  EXPECT_FALSE(
      authority.check_call("plugin:webview|webview_size", "main", "panel-x", Origin::local())
          .admitted);
}

TEST(CheckCall, RemoteGrantMatchesOnlyItsUrl) {
  PermissionAuthority authority = test_authority(true);
  EXPECT_TRUE(authority
                  .check_call("plugin:os|version", "any", "any",
                              Origin::remote("https://docs.example.com/page"))
                  .admitted);
  // Here the granted host appears only in the path. The pattern has to match from the start of the
  // address, so that is not enough.
  EXPECT_FALSE(authority
                   .check_call("plugin:os|version", "any", "any",
                               Origin::remote("https://evil.example.com/docs.example.com/"))
                   .admitted);
  // A remote grant does not extend to the program's own pages.
  EXPECT_FALSE(authority.check_call("plugin:os|version", "any", "any", Origin::local()).admitted);
}

// Without an app manifest, a bare key from local content passes with no grant behind it, whatever
// the window. The exemption is narrow: a remote origin is still refused, and so is a facility key
// missing from the table. With the manifest present, the same bare key needs a grant like the
// rest.
TEST(CheckCall, WithoutTheAppManifestLocalBareKeysPass) {
  PermissionAuthority without = test_authority(false);
  CallCheck local = without.check_call("anything_at_all", "other", "other", Origin::local());
  EXPECT_TRUE(local.admitted);
  EXPECT_TRUE(local.grants.empty());
  EXPECT_FALSE(
      without.check_call("anything_at_all", "main", "main", Origin::remote("https://x.test/"))
          .admitted);
  EXPECT_FALSE(
      without.check_call("plugin:window|set_title", "main", "main", Origin::local()).admitted);

  PermissionAuthority with = test_authority(true);
  EXPECT_FALSE(with.check_call("anything_at_all", "main", "main", Origin::local()).admitted);
}

TEST(ScopesFor, NamesAMissingCommandScope) {
  CommandGrant grant = local_grant("main");
  // Points at a scope that the authority below is not given, as its scopes are left empty.
  grant.scope_id = 7;
  CommandTable allow;
  allow["plugin:opener|open_url"] = {grant};
  PermissionAuthority authority({}, std::move(allow), {}, {}, true);
  CallCheck check = authority.check_call("plugin:opener|open_url", "main", "main", Origin::local());
  // The missing scope does not affect admission; it surfaces only when scopes_for resolves the
  // grant, as an error text in place of entries.
  ASSERT_TRUE(check.admitted);
  PermissionAuthority::ScopeView view = authority.scopes_for(check.grants, "opener");
  EXPECT_FALSE(view.entries.has_value());
  EXPECT_EQ(view.error, "missing command scope for key 7");
}

}  // namespace
}  // namespace quoma::config
