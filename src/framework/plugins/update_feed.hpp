#pragma once

// The update feed: its address from the configured template, and what one answer of it says.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "config/semver.hpp"

namespace quoma::framework {

inline constexpr std::string_view kInsecureEndpointText =
    "The configured updater endpoint must use a secure protocol like `https`.";

struct FeedPlaceholders {
  std::string target;  // "linux"
  std::string arch;    // "x86_64"
  std::string current_version;
  std::string bundle_type;
};

// Replaces {{target}}, {{arch}}, {{current_version}} and {{bundle_type}}, written plainly or
// percent-encoded, by their values.
std::string expand_feed_url(std::string_view url_template, const FeedPlaceholders& values);

// -1, 0 or 1 as `a` comes before, equals or comes after `b` in semantic-version precedence (build
// metadata is ignored).
int compare_semver(const config::SemanticVersion& a, const config::SemanticVersion& b);

// A newer release the feed offers.
struct FeedRelease {
  std::string version;
  std::optional<std::string> date;   // "pub_date"
  std::optional<std::string> notes;  // "notes"
  std::string url;
  std::string signature;
  nlohmann::json raw;
};

struct FeedFailure {
  std::string text;
};

// Reads one answer of the feed: an empty body means no update; a release that is not newer than
// `current` is no update; `platform` ("linux-x86_64") picks the package of a feed that lists
// several. A release without a package for this platform, or a body that is not such an answer,
// is a failure.
std::variant<std::monostate, FeedRelease, FeedFailure> read_feed_answer(
    std::string_view body, const config::SemanticVersion& current, std::string_view platform);

}  // namespace quoma::framework
