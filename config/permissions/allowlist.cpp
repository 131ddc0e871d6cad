/*
 * Builds the resolved allowlist by flattening a table of facility prefixes and command names into
 * full keys, and adding the native commands under their bare names. Each key receives copies of
 * one grant, which admits local content in the window labelled "main". The result is an ordered
 * map, so the order of rows and names below has no effect on it.
 */
#include <array>
#include <string_view>
#include <vector>

#include "config/permissions/acl.hpp"

namespace quoma::config {
namespace {

// What window "main" may call on its own local content, by facility. The resolved table is these
// keys in byte order.
struct Facility {
  // Ends in "|" because it is joined to the command name without a separator: "plugin:os|" and
  // "version" give "plugin:os|version".
  std::string_view prefix;
  // Views of string literals, which stay valid for the whole run.
  std::vector<std::string_view> commands;
};

// The array size must follow the number of rows: a surplus row does not compile, while a missing
// one leaves an empty facility that adds no keys. The same name may stand in several rows, as
// "new" does for image, menu and tray, because the prefix keeps the keys apart.
const std::array<Facility, 16> kGranted = {{
    {"plugin:app|",
     {"bundle_type", "framework_version", "identifier", "name", "register_listener",
      "remove_listener", "supports_multiple_windows", "version"}},
    {"plugin:event|", {"emit", "emit_to", "listen", "unlisten"}},
    {"plugin:image|", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"plugin:menu|",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"plugin:path|",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"plugin:resources|", {"close"}},
    {"plugin:tray|",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"plugin:webview|",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"plugin:window|",
     {"activity_name",        "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows",      "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top",     "is_closable",        "is_decorated",    "is_enabled",
      "is_focused",           "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",       "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point",   "outer_position",     "outer_size",      "primary_monitor",
      "scale_factor",         "scene_identifier",   "theme",           "title",
      "set_background_color", "set_focus",          "set_title",       "unminimize"}},
    {"plugin:deep-link|", {"get_current"}},
    {"plugin:dialog|", {"open", "save"}},
    {"plugin:fs|", {"open", "read_text_file", "write", "write_file", "write_text_file"}},
    {"plugin:notification|",
     {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
      "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
      "register_action_types", "register_listener", "remove_active", "request_permission", "show"}},
    {"plugin:opener|", {"open_url"}},
    {"plugin:os|", {"os_type", "version"}},
    {"plugin:updater|", {"check", "download", "download_and_install", "install"}},
}};

// The event keys come through two bundles and carry the grant twice; the copy changes nothing.
constexpr std::string_view kDoublyGranted = "plugin:event|";

// No web view pattern is set, so admission rests on the window label alone. No scope id is set
// either, so scopes_for adds nothing but the global scope for these grants. The dereference relies
// on the pattern being well formed: "main" is plain ASCII without brackets, so compile returns a
// value.
CommandGrant main_window_grant() {
  CommandGrant grant;
  grant.origin.kind = Origin::Kind::local;
  grant.window_patterns.push_back(*GlobPattern::compile("main"));
  return grant;
}

}  // namespace

CommandTable app_allowlist(NativeCommandNames native_commands) {
  CommandTable table;
  const CommandGrant grant = main_window_grant();
  // Indexing creates the entry on first use. A name listed twice would get a second grant under
  // the same key, not a second key.
  for (const std::string& command : native_commands) table[command].push_back(grant);
  for (const Facility& facility : kGranted) {
    // For a call from "main", find_grants thus returns two pointers for "plugin:event|emit" and
    // one for "plugin:app|name"; the call is admitted either way.
    const int copies = facility.prefix == kDoublyGranted ? 2 : 1;
    for (std::string_view command : facility.commands) {
      std::vector<CommandGrant>& grants =
          table[std::string(facility.prefix) + std::string(command)];
      grants.insert(grants.end(), copies, grant);
    }
  }
  return table;
}

}  // namespace quoma::config
