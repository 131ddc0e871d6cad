/*
 * Assembles the program's fixed settings, package data, icon and permission rules into one
 * AppContext and checks the built-in texts on the way. build_app_context calls small builders that
 * share no state. Three of them parse a text from BuiltInTexts (permission name, development
 * address, version) and throw std::invalid_argument if it is malformed, so a caller gets a
 * complete record or none. call_build_app_context runs the same path with the default texts and
 * stores the result in the caller's optional.
 */
#include "config/app_config.hpp"

#include <algorithm>
#include <stdexcept>

#include "config/window_icon.hpp"
#include "quoma/build_settings.hpp"

namespace quoma::config {
namespace {

constexpr std::string_view kTodoistOrigin = "https://api.todoist.com";
// Counts the whole text, colons included, and is tested before the text is split.
constexpr std::size_t kMaxPermissionNameLength = 116;

// Compares ASCII ranges instead of calling std::isalpha, so the result does not depend on the
// locale and a byte above 0x7F never counts as a letter.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool valid_name_part(std::string_view part) {
  // The empty test must come first, because front() and back() are undefined on an empty view.
  // "a-b" passes, "-ab" and "ab-" do not.
  if (part.empty() || part.front() == '-' || part.back() == '-') return false;
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || is_digit(c) || c == '-'; });
}

// An absolute URL with an authority: a scheme, "://", a host name or bracketed IPv6 address, an
// optional port of at most 65535, then a path, query or fragment without white space or control
// characters.
bool is_absolute_url(std::string_view text) {
  const std::size_t colon = text.find("://");
  // An empty text yields npos here, so text[0] is only read when there is a character to read.
  if (colon == 0 || colon == std::string_view::npos || !is_alpha(text[0])) return false;
  const std::string_view scheme = text.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
      })) {
    return false;
  }
  std::string_view rest = text.substr(colon + 3);
  // The authority ends at the first of these characters. Without one, authority_end is npos, and
  // substr(0, npos) takes all of the rest.
  const std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  const std::string_view tail =
      authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  // The cast matters where char is signed: a byte of a UTF-8 sequence would otherwise be negative
  // and be refused as a control character.
  if (std::any_of(tail.begin(), tail.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; })) {
    return false;
  }
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 address contains colons itself, so the port is looked for only after the bracket:
  // "[::1]:8080" gives the host "::1" and the port "8080".
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
          return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
                 c == '.';
        })) {
      return false;
    }
  } else {
    // Splitting at the last colon leaves any earlier one in the host, where the character check
    // refuses it, as it does "@".
    const std::size_t port_colon = authority.rfind(':');
    if (port_colon != std::string_view::npos) {
      host = authority.substr(0, port_colon);
      port = authority.substr(port_colon + 1);
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
          return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_';
        })) {
      return false;
    }
  }
  if (!port.empty()) {
    // At most five digits reach std::stoul, so it can neither throw nor overflow. "65535" passes
    // and "65536" is refused by the next check.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), is_digit)) return false;
    if (std::stoul(std::string(port)) > 65535) return false;
  }
  return true;
}

WindowConfig main_window() {
  WindowConfig window;
  // The updater capability lists its window by this same label, so the two must change together.
  // Fields not assigned in this function keep the defaults of WindowConfig, such as resizable =
  // true and no maximum size.
  window.label = "main";
  window.create = false;
  window.url = "index.html";
  window.drag_drop_enabled = false;
  window.center = true;
  window.width = 1180;
  window.height = 800;
  window.min_width = 360;
  window.min_height = 480;
  window.title = "Корвейн Квома";
  window.zoom_hotkeys_enabled = false;
  window.use_https_scheme = false;
  return window;
}

CapabilityConfig updater_capability(const BuiltInTexts& texts) {
  // Parsed before anything else is filled in, so a malformed name ends the whole build.
  // "updater:default" becomes the manifest "updater" and the identifier "default".
  const std::optional<PermissionName> permission = parse_permission_name(texts.updater_permission);
  if (!permission) {
    throw std::invalid_argument("malformed permission name: " +
                                std::string(texts.updater_permission));
  }
  CapabilityConfig capability;
  capability.identifier = "updater";
  capability.description =
      "The build distributed directly from the maker's site asks the account service's feed for a "
      "newer version and installs it after checking its signature (ADR-0070). Only that build "
      "has this capability, never the base configuration.";
  capability.local = true;
  capability.windows = {"main"};
  capability.permissions = {*permission};
  return capability;
}

SecurityConfig security_config(const BuiltInTexts& texts) {
  SecurityConfig security;
  security.csp = app_security_policy();
  // This entry carries only a name, while the next one is a full definition. The explicit types
  // choose the alternative of the CapabilityEntry variant.
  security.capabilities.emplace_back(CapabilityReference{"default"});
  security.capabilities.emplace_back(updater_capability(texts));
  return security;
}

BuildConfig build_config(const BuiltInTexts& texts) {
  // The address is only checked, not normalised: the configuration receives the text exactly as
  // given.
  if (!is_absolute_url(texts.dev_url)) {
    throw std::invalid_argument("malformed development server address: " +
                                std::string(texts.dev_url));
  }
  return {std::string(texts.dev_url), "../dist"};
}

FacilitySettings facility_settings() {
  FacilitySettings facilities;
  // nlohmann reads a braced list whose elements are all pairs starting with a string as an object,
  // so this yields {"desktop":{"schemes":["corvane-quoma"]}}. The explicit json::array keeps a
  // list of one element an array.
  facilities.emplace(
      "deep-link",
      nlohmann::json{{"desktop", {{"schemes", nlohmann::json::array({"corvane-quoma"})}}}});
  facilities.emplace("updater", nlohmann::json{
                                    {"endpoints", nlohmann::json::array({build::kUpdateEndpoint})},
                                    {"pubkey", build::kUpdaterPubkey},
                                    {"windows", {{"installMode", "passive"}}},
                                });
  return facilities;
}

AppPackageInfo package_info(const BuiltInTexts& texts) {
  // AppConfig::version holds the raw text, and this is where that text is proved to parse. The
  // record therefore never pairs a malformed version string with package data.
  const std::optional<SemanticVersion> version = parse_semver(texts.version);
  if (!version) throw std::invalid_argument("malformed version: " + std::string(texts.version));
  return {"Corvane Quoma", *version, "Corvane", "Корвейн Квома — desktop shell", "corvane-quoma"};
}

}  // namespace

std::string local_origin() { return std::string(build::kScheme) + "://" + std::string(kLocalHost); }

std::optional<PermissionName> parse_permission_name(std::string_view text) {
  if (text.empty() || text.size() > kMaxPermissionNameLength) return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = text.find(':', start);
    // The last part has no colon after it, so the length passed is npos, meaning up to the end.
    // After a trailing colon start equals the size, which substr allows, and the empty part is
    // refused below.
    parts.push_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() > 3 || !std::all_of(parts.begin(), parts.end(), valid_name_part)) {
    return std::nullopt;
  }
  // With three parts the manifest keeps its inner colon: "a:b:c" becomes the manifest "a:b" and
  // the identifier "c".
  const std::size_t last_colon = text.rfind(':');
  if (last_colon == std::string_view::npos) return PermissionName{"", std::string(text)};
  return PermissionName{std::string(text.substr(0, last_colon)),
                        std::string(text.substr(last_colon + 1))};
}

const WindowConfig* AppConfig::window(std::string_view label) const {
  // The first match wins if two windows share a label. The returned pointer refers into the
  // windows vector and is invalid once that vector is changed or destroyed.
  const auto found = std::find_if(windows.begin(), windows.end(),
                                  [&](const WindowConfig& w) { return w.label == label; });
  return found == windows.end() ? nullptr : &*found;
}

std::string app_security_policy() {
  // Sources are separated by single spaces, so each origin needs its own " " when one is added. A
  // page request to an origin missing from this list is blocked by the browser.
  const std::string connect =
      "connect-src 'self' " + std::string(build::kApiOriginRu) + " " +
      std::string(build::kApiOriginEn) + " " + std::string(build::kAccountsOrigin) + " " +
      std::string(build::kObjectsOrigin) + " " + std::string(kTodoistOrigin) + " ipc:";
  return "default-src 'self'; img-src 'self' asset: data: blob:; style-src 'self' "
         "'unsafe-inline'; font-src 'self' data:; " +
         connect;
}

AppContext build_app_context(EmbeddedAssets assets, NativeCommandNames native_commands,
                             const BuiltInTexts& texts) {
  AppConfig config;
  config.product_name = "Corvane Quoma";
  config.version = std::string(texts.version);
  config.identifier = std::string(build::kIdentifier);
  config.windows.push_back(main_window());
  // If several texts are broken, the order of these calls decides which exception is seen: the
  // permission name first, then the development address, then the version.
  config.security = security_config(texts);
  config.build = build_config(texts);
  config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/icon.icns",
                         "icons/icon.ico"};
  config.facilities = facility_settings();
  AppPackageInfo package = package_info(texts);
  std::shared_ptr<const PermissionAuthority> permissions =
      make_app_permission_authority(native_commands);
  // The initialisers follow the declaration order of AppContext, so a new member there needs its
  // value at the same position here.
  return AppContext{std::move(config), std::move(package),     std::nullopt, default_window_icon(),
                    std::nullopt,      std::move(permissions), assets,       {}};
}

std::optional<AppContext>& call_build_app_context(std::optional<AppContext>& destination,
                                                  EmbeddedAssets assets,
                                                  NativeCommandNames native_commands) {
  // The argument is evaluated before emplace touches the optional, so if building throws,
  // destination keeps what it held before.
  destination.emplace(build_app_context(assets, native_commands));
  return destination;
}

}  // namespace quoma::config
