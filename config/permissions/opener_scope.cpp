/*
 * Decides whether an external link may be opened. check_open_url first tests the form of the URL,
 * then collects the scope entries through the authority, and lets deny entries win over allow
 * entries. What no allow entry matches is refused.
 */
#include <cctype>

#include "config/permissions/acl.hpp"

namespace quoma::config {
namespace {

constexpr std::string_view kOpenerManifestKey = "opener";

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Whether the URL can be handed to the system's launcher as it is: no C0 control character,
// space or DEL anywhere; a scheme; and for the hierarchical web schemes an authority with a host.
bool url_is_openable(std::string_view url) {
  for (unsigned char c : url) {
    // Compared as unsigned bytes, so the bytes of non-ASCII characters, 0x80 and above, pass.
    if (c <= 0x20 || c == 0x7F) return false;
  }
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (unsigned char c : scheme) {
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  // Schemes are case-insensitive, so "HTTP" must undergo the host check too.
  const std::string lower = ascii_lower(scheme);
  if (lower == "http" || lower == "https") {
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return false;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information ends at the last "@": "user@host:443" leaves "host:443", and the host is
    // "host".
    std::size_t at = authority.rfind('@');
    std::string_view host_port =
        at == std::string_view::npos ? authority : authority.substr(at + 1);
    // A bracketed IPv6 host contains colons, so it is cut at "]": "[::1]:80" gives "[::1]".
    // Without a "]", find returns npos, npos + 1 wraps to 0, and the empty host is refused.
    std::string_view host = host_port.starts_with('[')
                                ? host_port.substr(0, host_port.find(']') + 1)
                                : host_port.substr(0, host_port.find(':'));
    if (host.empty()) return false;
  }
  return true;
}

bool entry_matches(const nlohmann::json& entry, std::string_view url,
                   const std::optional<std::string>& with) {
  if (with) return false;  // no entry names a program to open with
  if (!entry.is_object()) return false;
  auto pattern_text = entry.find("url");
  if (pattern_text == entry.end() || !pattern_text->is_string()) return false;
  // An entry whose pattern does not compile matches nothing.
  std::optional<GlobPattern> pattern = GlobPattern::compile(pattern_text->get<std::string>());
  return pattern && pattern->matches(url);
}

}  // namespace

ScopeEntries opener_global_scope() {
  ScopeEntries scope;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    // The braces build a JSON object with the single member "url", the shape entry_matches looks
    // for.
    scope.allow.push_back({{"url", pattern}});
  }
  return scope;
}

std::optional<std::string> check_open_url(const PermissionAuthority& authority,
                                          const GrantList& grants, std::string_view url,
                                          const std::optional<std::string>& with) {
  std::string refusal = "Not allowed to open url " + std::string(url);
  if (!url_is_openable(url)) return refusal;
  PermissionAuthority::ScopeView view = authority.scopes_for(grants, kOpenerManifestKey);
  // A missing command scope also ends in a refusal, with the lookup's error as its text.
  if (!view.entries) return view.error;
  for (const nlohmann::json& entry : view.entries->deny) {
    // Passes nullopt in place of `with`, because entry_matches would otherwise reject every entry
    // and skip the deny list for calls that name a program.
    if (entry_matches(entry, url, std::nullopt)) return refusal;
  }
  for (const nlohmann::json& entry : view.entries->allow) {
    if (entry_matches(entry, url, with)) return std::nullopt;
  }
  return refusal;
}

}  // namespace quoma::config
