/*
 * Turns feed address templates into request URLs and judges what the feed sends back. The answer
 * is parsed as JSON, its version is compared with the running one in semantic-version order, and
 * only a newer release goes on to the search for its package URL and signature. The outcome is no
 * update, a release or a failure text, so malformed answers are reported as values. The functions
 * keep no state between calls.
 */
#include "src/framework/plugins/update_feed.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace quoma::framework {
namespace {

// The search resumes after the inserted value, so a value that itself contains `from` is not
// expanded again. `from` must not be empty, or the loop would never end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The parts are views into `text`, which must outlive them. Empty parts are kept: "rc..1" gives
// "rc", "" and "1", and an empty text gives one empty part.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool numeric(std::string_view id) {
  return !id.empty() &&
         std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c); });
}

int compare_identifiers(std::string_view a, std::string_view b) {
  const bool na = numeric(a), nb = numeric(b);
  if (na && nb) {
    // With no leading zeros, which semantic versioning forbids here, the longer number is the
    // larger, so "9" comes before "10" without a conversion that could overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a == b ? 0 : (a < b ? -1 : 1);
  }
  // A numeric identifier ranks below an alphanumeric one, so 1.0.0-1 comes before 1.0.0-alpha.
  if (na != nb) return na ? -1 : 1;
  return a == b ? 0 : (a < b ? -1 : 1);
}

int compare_numbers(std::uint64_t a, std::uint64_t b) { return a == b ? 0 : (a < b ? -1 : 1); }

const std::string* text_member(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>()
                                                     : nullptr;
}

std::optional<std::string> optional_text(const nlohmann::json& object, const char* key) {
  const std::string* text = text_member(object, key);
  return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

std::string expand_feed_url(std::string_view url_template, const FeedPlaceholders& values) {
  std::string url(url_template);
  const std::pair<std::string_view, const std::string*> names[] = {
      {"target", &values.target},
      {"arch", &values.arch},
      {"current_version", &values.current_version},
      {"bundle_type", &values.bundle_type}};
  for (const auto& [name, value] : names) {
    replace_all(url, "{{" + std::string(name) + "}}", *value);
    for (const char* open : {"%7B%7B", "%7b%7b"}) {
      for (const char* close : {"%7D%7D", "%7d%7d"}) {
        replace_all(url, open + std::string(name) + close, *value);
      }
    }
  }
  return url;
}

int compare_semver(const config::SemanticVersion& a, const config::SemanticVersion& b) {
  if (int c = compare_numbers(a.major, b.major)) return c;
  if (int c = compare_numbers(a.minor, b.minor)) return c;
  if (int c = compare_numbers(a.patch, b.patch)) return c;
  // A release ranks above its own pre-releases: 1.0.0 comes after 1.0.0-rc.1.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() == b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;
  }
  const auto pa = split_dots(a.pre_release), pb = split_dots(b.pre_release);
  for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
    if (int c = compare_identifiers(pa[i], pb[i])) return c;
  }
  // When the shared identifiers are equal, the longer list wins: alpha comes before alpha.1.
  return compare_numbers(pa.size(), pb.size());
}

std::variant<std::monostate, FeedRelease, FeedFailure> read_feed_answer(
    std::string_view body, const config::SemanticVersion& current, std::string_view platform) {
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::monostate{};
  // With exceptions turned off, a syntax error yields a discarded value, which the object check
  // below turns into a failure.
  const nlohmann::json raw = nlohmann::json::parse(body, nullptr, false);
  if (!raw.is_object()) return FeedFailure{"the update feed's answer is not a JSON object"};
  const std::string* version_text = text_member(raw, "version");
  if (version_text == nullptr) return FeedFailure{"the update feed's answer has no version"};
  std::string_view plain = *version_text;
  if (!plain.empty() && (plain.front() == 'v' || plain.front() == 'V')) plain.remove_prefix(1);
  const auto version = config::parse_semver(plain);
  if (!version) return FeedFailure{"the update feed's version is not a semantic version"};
  // Decided before the package lookup, so an old release that lacks this platform is no update,
  // not a failure.
  if (compare_semver(*version, current) <= 0) return std::monostate{};

  // A feed may put url and signature at the top level or under platforms[key]. Once "platforms" is
  // present, the top-level pair is no longer considered.
  const nlohmann::json* package = &raw;
  if (auto platforms = raw.find("platforms"); platforms != raw.end()) {
    const std::string key(platform);
    if (!platforms->is_object() || !platforms->contains(key)) {
      return FeedFailure{"the update feed offers no package for " + key};
    }
    package = &(*platforms)[key];
  }
  const std::string* url = package->is_object() ? text_member(*package, "url") : nullptr;
  const std::string* signature =
      package->is_object() ? text_member(*package, "signature") : nullptr;
  if (url == nullptr || signature == nullptr) {
    return FeedFailure{"the update feed offers no package for " + std::string(platform)};
  }
  return FeedRelease{std::string(plain),
                     optional_text(raw, "pub_date"),
                     optional_text(raw, "notes"),
                     *url,
                     *signature,
                     raw};
}

}  // namespace quoma::framework
