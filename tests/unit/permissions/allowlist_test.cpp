/*
 * Pins the program's permission table down to its exact contents, so that a command added or
 * dropped shows up as a failing test. The table, the authority and the manifest are each built
 * from the native command names and then compared with fixed counts, keys and scopes. A deliberate
 * change to the commands therefore needs the numbers here changed with it.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "config/permissions/acl.hpp"
#include "src/lib/commands.hpp"

namespace quoma::config {
namespace {

// Takes the part between "plugin:", which is 7 characters long, and the bar: in "plugin:fs|open"
// the bar is at 9, so 2 characters are taken, "fs". A key without the prefix belongs to no
// facility and gives an empty name.
std::string facility_of(const std::string& key) {
  if (!key.starts_with("plugin:")) return "";
  return key.substr(7, key.find('|') - 7);
}

TEST(AppAllowlist, HoldsExactly145KeysWithTheFacilityCounts) {
  const CommandTable table = app_allowlist(quoma::native_command_names());
  EXPECT_EQ(table.size(), 145u);

  std::map<std::string, int> counts;
  for (const auto& [key, grants] : table) ++counts[facility_of(key)];
  // The empty name counts the program's own commands, 18 of them; the counts add up to the 145
  // above. Comparing whole maps also catches a facility that is new or gone.
  const std::map<std::string, int> expected = {
      {"", 18},         {"app", 8},       {"event", 4}, {"image", 5},         {"menu", 22},
      {"path", 8},      {"resources", 1}, {"tray", 12}, {"webview", 4},       {"window", 32},
      {"deep-link", 1}, {"dialog", 2},    {"fs", 5},    {"notification", 16}, {"opener", 1},
      {"os", 2},        {"updater", 4},
  };
  EXPECT_EQ(counts, expected);
}

TEST(AppAllowlist, BareKeysAreExactlyTheDispatchersCommands) {
  std::set<std::string> bare;
  for (const auto& [key, grants] : app_allowlist(quoma::native_command_names())) {
    if (!key.starts_with("plugin:")) bare.insert(key);
  }
  std::set<std::string> names(native_command_names().begin(), native_command_names().end());
  // Equal in both directions: no command lacks a key, and no bare key lacks a command.
  EXPECT_EQ(bare, names);
  for (const std::string& name : bare) {
    const NativeCommand* command = find_native_command(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->name, name);
  }
}

TEST(AppAllowlist, EveryGrantIsLocalContentOfMainWithoutWebviewOrScope) {
  for (const auto& [key, grants] : app_allowlist(quoma::native_command_names())) {
    const bool event = key.starts_with("plugin:event|");
    // Event operations carry two grants, other keys one. The loop holds both event grants to the
    // same conditions.
    EXPECT_EQ(grants.size(), event ? 2u : 1u) << key;
    for (const CommandGrant& grant : grants) {
      EXPECT_EQ(grant.origin.kind, Origin::Kind::local) << key;
      // Has to stop the test on failure, because the next line reads the first pattern.
      ASSERT_EQ(grant.window_patterns.size(), 1u) << key;
      EXPECT_EQ(grant.window_patterns[0].text(), "main") << key;
      EXPECT_TRUE(grant.webview_patterns.empty()) << key;
      EXPECT_FALSE(grant.scope_id.has_value()) << key;
    }
  }
}

TEST(AppPermissionAuthority, HasTheAppManifestAnEmptyDenylistAndTheOpenerScopeOnly) {
  auto authority = make_app_permission_authority(quoma::native_command_names());
  EXPECT_TRUE(authority->app_manifest_present());
  EXPECT_TRUE(authority->denylist().empty());
  EXPECT_TRUE(authority->scopes().command_scopes.empty());
  ASSERT_EQ(authority->scopes().global_scopes.size(), 1u);
  const ScopeEntries& opener = authority->scopes().global_scopes.at("opener");
  // Compared as a list, so the order of the entries counts too.
  EXPECT_EQ(opener.allow, (std::vector<nlohmann::json>{{{"url", "mailto:*"}},
                                                       {{"url", "tel:*"}},
                                                       {{"url", "http://*"}},
                                                       {{"url", "https://*"}}}));
  EXPECT_TRUE(opener.deny.empty());
}

TEST(AppManifest, HoldsAnAllowAndADenyPermissionPerCommand) {
  const PermissionManifest manifest = app_manifest(quoma::native_command_names());
  // Two for each of the 18 commands, one that allows it and one that denies it.
  EXPECT_EQ(manifest.permissions.size(), 36u);
  EXPECT_FALSE(manifest.default_bundle.has_value());
  EXPECT_TRUE(manifest.bundles.empty());
  EXPECT_FALSE(manifest.global_scope_schema.has_value());

  // Identifiers swap the underscores of the command for hyphens, while the command inside keeps
  // its own spelling.
  const PermissionDef& allow = manifest.permissions.at("allow-notification-clear-delivered");
  EXPECT_EQ(allow.commands_allow, std::vector<std::string>{"notification_clear_delivered"});
  EXPECT_TRUE(allow.commands_deny.empty());
  const PermissionDef& deny = manifest.permissions.at("deny-credential-get");
  EXPECT_EQ(deny.commands_deny, std::vector<std::string>{"credential_get"});
  EXPECT_TRUE(deny.commands_allow.empty());
  for (const auto& [id, permission] : manifest.permissions) {
    EXPECT_EQ(permission.identifier, id);
    EXPECT_FALSE(permission.description || permission.scope_allow || permission.scope_deny ||
                 permission.platforms || permission.version)
        << id;
  }
}

}  // namespace
}  // namespace quoma::config
