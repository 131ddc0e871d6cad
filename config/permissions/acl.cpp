/*
 * Decides whether a command call is admitted and gathers the scope entries that go with it.
 * check_call relies on find_grants, which filters the allowlist by origin and label; the resulting
 * pointers can then be handed to scopes_for, which follows their scope ids into the scope store.
 * The lookups are const and work on tables fixed at construction.
 */
#include "config/permissions/acl.hpp"

#include <algorithm>

namespace quoma::config {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const GlobPattern& p) { return p.matches(label); });
}

// The kinds must agree before anything else counts. A local grant ignores the URL, while a remote
// grant without a pattern matches no page.
bool origin_matches(const GrantOrigin& grant, const Origin& call) {
  if (grant.kind != call.kind) return false;
  if (call.kind == Origin::Kind::local) return true;
  return grant.url_pattern && grant.url_pattern->matches(call.url);
}

}  // namespace

PermissionAuthority::PermissionAuthority(ManifestMap manifests, CommandTable allowlist,
                                         CommandTable denylist, ScopeStore scopes,
                                         bool app_manifest_present)
    : manifests_(std::move(manifests)),
      allowlist_(std::move(allowlist)),
      denylist_(std::move(denylist)),
      scopes_(std::move(scopes)),
      app_manifest_present_(app_manifest_present) {}

std::optional<GrantList> PermissionAuthority::find_grants(std::string_view key,
                                                          std::string_view window,
                                                          std::string_view webview,
                                                          const Origin& origin) const {
  // The denylist is consulted by key alone: an entry there yields no grants whatever the window,
  // web view or origin, and its own patterns are not read.
  if (denylist_.find(key) != denylist_.end()) return std::nullopt;
  auto entry = allowlist_.find(key);
  if (entry == allowlist_.end()) return std::nullopt;
  GrantList matching;
  for (const CommandGrant& grant : entry->second) {
    if (!origin_matches(grant.origin, origin)) continue;
    // One matching label is enough, so a grant for a window covers every web view label used with
    // it. An empty pattern list matches nothing.
    if (any_matches(grant.webview_patterns, webview) ||
        any_matches(grant.window_patterns, window)) {
      // Points into allowlist_ itself, so the result must not outlive this object.
      matching.push_back(&grant);
    }
  }
  if (matching.empty()) return std::nullopt;
  return matching;
}

CallCheck PermissionAuthority::check_call(std::string_view key, std::string_view window,
                                          std::string_view webview, const Origin& origin) const {
  std::optional<GrantList> grants = find_grants(key, window, webview, origin);
  if (grants) return {true, std::move(*grants), {}};
  // A bare key from local content passes without grants when the program has no manifest of its
  // own. Plugin keys and remote pages do not get this fallback.
  const bool bare = !key.starts_with(kPluginPrefix);
  if (bare && origin.kind == Origin::Kind::local && !app_manifest_present_) return {true, {}, {}};
  return {false, {}, not_allowed_text(key)};
}

PermissionAuthority::ScopeView PermissionAuthority::scopes_for(
    const GrantList& grants, std::string_view manifest_key) const {
  ScopeEntries entries;
  for (const CommandGrant* grant : grants) {
    if (!grant->scope_id) continue;
    auto scope = scopes_.command_scopes.find(*grant->scope_id);
    // One unknown id fails the whole lookup, so a handler does not work with a partial list that
    // may lack deny entries.
    if (scope == scopes_.command_scopes.end()) {
      return {std::nullopt, "missing command scope for key " + std::to_string(*grant->scope_id)};
    }
    entries.allow.insert(entries.allow.end(), scope->second.allow.begin(),
                         scope->second.allow.end());
    entries.deny.insert(entries.deny.end(), scope->second.deny.begin(), scope->second.deny.end());
  }
  // A missing global scope is no error; it adds no entries.
  auto global = scopes_.global_scopes.find(manifest_key);
  if (global != scopes_.global_scopes.end()) {
    entries.allow.insert(entries.allow.end(), global->second.allow.begin(),
                         global->second.allow.end());
    entries.deny.insert(entries.deny.end(), global->second.deny.begin(), global->second.deny.end());
  }
  return {std::move(entries), {}};
}

std::string not_allowed_text(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

}  // namespace quoma::config
