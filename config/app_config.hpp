#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/embedded/embedded_assets.hpp"
#include "config/permissions/acl.hpp"
#include "config/semver.hpp"
#include "quoma/build_settings.hpp"

namespace quoma::config {

// The host name of the program's own origin, "<scheme>://localhost".
inline constexpr std::string_view kLocalHost = "localhost";
// "quoma-app://localhost": the origin every page of the program is served from.
std::string local_origin();

// The definition of one window. Unset values are nullopt; the framework then uses its own.
struct WindowConfig {
  enum class Theme { light, dark };
  enum class TitleBarStyle { visible, transparent, overlay };
  enum class BackgroundThrottling { disabled, suspend, throttle };
  enum class ScrollBarStyle { default_style, fluent_overlay };

  std::string label;
  bool create = true;
  std::string url;  // a program path, a file of the embedded client files
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<bool> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<std::pair<double, double>> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<std::string> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<std::string> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::string> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::default_style;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;
};

// A permission or bundle named by a capability: "updater:default" is the identifier "default" of
// the manifest "updater"; a bare identifier names one of the program's own manifest.
struct PermissionName {
  std::string manifest;  // empty for a bare identifier
  std::string identifier;

  friend bool operator==(const PermissionName&, const PermissionName&) = default;
};

// Parses a permission name: one to three ":"-separated parts, each of lower-case ASCII letters,
// digits and "-" that neither begins nor ends with "-", at most 116 characters in all. The last
// part is the identifier, the parts before it the manifest key.
std::optional<PermissionName> parse_permission_name(std::string_view text);

// A capability given inline in the configuration.
struct CapabilityConfig {
  std::string identifier;
  std::string description;
  bool local = true;
  std::vector<std::string> remote_urls;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  std::vector<PermissionName> permissions;
};

// A capability named by its identifier and resolved when the program is built.
struct CapabilityReference {
  std::string identifier;
};

using CapabilityEntry = std::variant<CapabilityReference, CapabilityConfig>;

struct AssetProtocolConfig {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct SecurityConfig {
  enum class CommandChannelPattern { plain, isolated };

  std::string csp;  // the page's content security policy
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool allow_policy_changes = true;  // served files get their script hashes added
  AssetProtocolConfig asset_protocol;
  CommandChannelPattern pattern = CommandChannelPattern::plain;
  std::map<std::string, std::string> headers;  // extra response headers: none
  std::vector<CapabilityEntry> capabilities;
};

struct AppSwitches {
  bool tray_icon = false;
  bool with_global_page_object = false;
  bool macos_private_api = false;
  bool gtk_application_id = false;
};

struct BuildConfig {
  std::string dev_url;        // the client's development server, never used by the built program
  std::string frontend_dist;  // the folder the embedded client files come from
};

struct BundleConfig {
  std::vector<std::string> icons;
  std::optional<std::string> webview_runtime_folder;  // none: the installation provides it
};

// Facility key to the JSON object that facility reads when it starts.
using FacilitySettings = std::map<std::string, nlohmann::json, std::less<>>;

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  AppSwitches app;
  BuildConfig build;
  BundleConfig bundle;
  FacilitySettings facilities;

  // The window definition labelled `label`, or nullptr.
  const WindowConfig* window(std::string_view label) const;
};

struct AppPackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// A window icon: 8-bit RGBA pixels, row by row, kept in the program.
struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width;
  std::uint32_t height;
};

// Everything the host knows about itself before its event loop starts. Built once per process
// and only read afterwards, from any thread.
struct AppContext {
  AppConfig config;
  AppPackageInfo package_info;
  std::optional<std::vector<std::byte>> app_icon;  // none
  WindowIcon default_window_icon;
  std::optional<WindowIcon> tray_icon;  // none
  std::shared_ptr<const PermissionAuthority> permissions;
  EmbeddedAssets assets;
  std::vector<std::string> global_page_scripts;  // none
};

// The texts built into the program that building parses; tests replace them with broken ones.
struct BuiltInTexts {
  std::string_view version = build::kVersion;
  std::string_view dev_url = "http://localhost:5173";
  std::string_view updater_permission = "updater:default";
};

// The built-in content security policy (without "script-src", which serving adds).
std::string app_security_policy();

// Builds the record; `native_commands` are the program's own commands the page may call. Throws
// std::invalid_argument when a built-in text does not parse (a version that is no semantic version,
// a development address that is no URL, a permission name), and std::bad_alloc when memory runs
// out.
AppContext build_app_context(EmbeddedAssets assets, NativeCommandNames native_commands,
                             const BuiltInTexts& texts = {});

// The body of the configuration thread: builds the record into `destination` and returns it.
// Reports nothing of its own; a failure of building propagates to the thread.
std::optional<AppContext>& call_build_app_context(std::optional<AppContext>& destination,
                                                  EmbeddedAssets assets,
                                                  NativeCommandNames native_commands);

}  // namespace quoma::config
