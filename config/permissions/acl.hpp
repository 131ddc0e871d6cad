#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/permissions/glob.hpp"

namespace quoma::config {

// ---- Permission manifests: what each facility (and the program itself) can grant ----

struct PermissionDef {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> version;
};

struct PermissionBundle {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

struct PermissionManifest {
  std::optional<PermissionBundle> default_bundle;
  std::map<std::string, PermissionDef> permissions;
  std::map<std::string, PermissionBundle> bundles;
  std::optional<nlohmann::json> global_scope_schema;
};

using ManifestMap = std::map<std::string, PermissionManifest>;

// Key of the program's own manifest, which names the 14 native commands.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";

// ---- The resolved table ----

// Where the calling page comes from: the program's own local content, or a remote page.
struct Origin {
  enum class Kind { local, remote };
  Kind kind = Kind::local;
  std::string url;  // the page's full URL; empty for local content

  static Origin local() { return {}; }
  static Origin remote(std::string url) { return {Kind::remote, std::move(url)}; }
};

// The origin a grant applies to: local content, or remote pages whose URL matches one pattern.
struct GrantOrigin {
  Origin::Kind kind = Origin::Kind::local;
  std::optional<GlobPattern> url_pattern;  // set for remote grants
};

struct CommandGrant {
  GrantOrigin origin;
  std::vector<GlobPattern> window_patterns;
  std::vector<GlobPattern> webview_patterns;
  std::optional<std::uint64_t> scope_id;
};

// Command key to its grants, sorted by key in byte order.
using CommandTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct ScopeEntries {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct ScopeStore {
  std::map<std::uint64_t, ScopeEntries> command_scopes;
  std::map<std::string, ScopeEntries, std::less<>> global_scopes;
};

// The grants that admitted one call. They point into the authority, which outlives every call.
using GrantList = std::vector<const CommandGrant*>;

// The outcome of the check of one call.
struct CallCheck {
  bool admitted = false;
  GrantList grants;     // when admitted (empty for a bare key admitted without a manifest)
  std::string refusal;  // when refused: "Command <key> not allowed by ACL"
};

// The permission record of the process. Built once at start and never changed, so it is read from
// any thread without a lock.
class PermissionAuthority {
 public:
  PermissionAuthority(ManifestMap manifests, CommandTable allowlist, CommandTable denylist,
                      ScopeStore scopes, bool app_manifest_present);

  // The grants of `key` that match the calling window, web view and origin; nullopt when the key
  // is denied, absent, or no grant matches.
  std::optional<GrantList> find_grants(std::string_view key, std::string_view window,
                                       std::string_view webview, const Origin& origin) const;

  // Decides whether the call may go on to its handler.
  CallCheck check_call(std::string_view key, std::string_view window, std::string_view webview,
                       const Origin& origin) const;

  // The scope entries a facility handler sees: those of the command scopes named by `grants`
  // followed by the global scope of `manifest_key`. A scope id without an entry yields the error
  // text "missing command scope for key <id>".
  struct ScopeView {
    std::optional<ScopeEntries> entries;
    std::string error;
  };
  ScopeView scopes_for(const GrantList& grants, std::string_view manifest_key) const;

  const ManifestMap& manifests() const { return manifests_; }
  const CommandTable& allowlist() const { return allowlist_; }
  const CommandTable& denylist() const { return denylist_; }
  const ScopeStore& scopes() const { return scopes_; }
  bool app_manifest_present() const { return app_manifest_present_; }

 private:
  ManifestMap manifests_;
  CommandTable allowlist_;
  CommandTable denylist_;
  ScopeStore scopes_;
  bool app_manifest_present_;
};

// "Command <key> not allowed by ACL".
std::string not_allowed_text(std::string_view key);

// ---- This program's table ----

// The program's own commands (the host's command table hands them in) take no "plugin:" prefix.
using NativeCommandNames = std::span<const std::string>;

// The program's own manifest "__app-acl__": an allow- and a deny-permission per native command.
PermissionManifest app_manifest(NativeCommandNames native_commands);

// The resolved allowlist of window "main": the native commands and the 126 facility keys, each
// granted to local content of "main".
CommandTable app_allowlist(NativeCommandNames native_commands);

// The opener's global scope: the four URL patterns external links may use.
ScopeEntries opener_global_scope();

// The permission authority of this program, as placed into the application context.
std::shared_ptr<const PermissionAuthority> make_app_permission_authority(
    NativeCommandNames native_commands);

// ---- External links ----

// Applies the opener's scope to one `open_url` call: nullopt admits the URL; otherwise the
// refusal text "Not allowed to open url <url>". A URL with a C0 control character, a space or DEL,
// or one that does not parse, is refused before any pattern is tried; so is a call that names a
// program to open the URL with.
std::optional<std::string> check_open_url(const PermissionAuthority& authority,
                                          const GrantList& grants, std::string_view url,
                                          const std::optional<std::string>& with);

}  // namespace quoma::config
