/*
 * Assembles the permission authority from the list of native commands: the program's manifest, the
 * allowlist, an empty denylist and the opener's global scope.
 */
#include <algorithm>

#include "config/permissions/acl.hpp"

namespace quoma::config {

PermissionManifest app_manifest(NativeCommandNames native_commands) {
  PermissionManifest manifest;
  for (const std::string& command : native_commands) {
    // The identifier takes dashes while the command lists keep the original spelling: "read_file"
    // gives "allow-read-file" for the command "read_file".
    std::string dashed = command;
    std::replace(dashed.begin(), dashed.end(), '_', '-');

    PermissionDef allow;
    allow.identifier = "allow-" + dashed;
    allow.commands_allow = {command};
    manifest.permissions.emplace(allow.identifier, std::move(allow));

    PermissionDef deny;
    deny.identifier = "deny-" + dashed;
    deny.commands_deny = {command};
    manifest.permissions.emplace(deny.identifier, std::move(deny));
  }
  return manifest;
}

std::shared_ptr<const PermissionAuthority> make_app_permission_authority(
    NativeCommandNames native_commands) {
  ManifestMap manifests;
  manifests.emplace(std::string(kAppManifestKey), app_manifest(native_commands));
  // Must be read before the map is moved into the authority below.
  const bool app_manifest_present = manifests.count(std::string(kAppManifestKey)) != 0;

  ScopeStore scopes;
  // The key must equal the one check_open_url looks up, or its allow list would be empty and each
  // URL refused.
  scopes.global_scopes.emplace("opener", opener_global_scope());

  return std::make_shared<const PermissionAuthority>(std::move(manifests),
                                                     app_allowlist(native_commands), CommandTable{},
                                                     std::move(scopes), app_manifest_present);
}

}  // namespace quoma::config
