/*
 * Parses semantic versions strictly by cutting the text from the right: build metadata, then
 * pre-release, then the three numbers. Each part is checked as it is cut off, and the first
 * failure ends the parse without a result.
 */
#include "config/semver.hpp"

#include <algorithm>
#include <limits>

namespace quoma::config {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
  // "0" is accepted, "01" is not.
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the value cannot wrap. With value 1844674407370955161, digit 5
    // gives exactly the 64-bit maximum, while digit 6 lowers the limit to 1844674407370955160 and
    // is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated identifiers; numeric ones of a pre-release must not have leading zeros.
bool valid_identifiers(std::string_view text, bool pre_release) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // An empty part covers empty text, a leading or trailing dot and two dots in a row.
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) return false;
    const bool numeric = std::all_of(part.begin(), part.end(), is_digit);
    // In a pre-release "01" is refused, but "01a" is not numeric and passes.
    if (pre_release && numeric && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::optional<SemanticVersion> parse_semver(std::string_view text) {
  SemanticVersion version;
  // The plus must be sought before the dash, because build metadata may contain dashes:
  // "1.0.0+a-b" has no pre-release.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    version.build_metadata = std::string(text.substr(plus + 1));
    if (!valid_identifiers(version.build_metadata, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // The first dash separates, so "1.0.0-x-y" has the pre-release "x-y".
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const std::size_t first = text.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto major = parse_number(text.substr(0, first));
  const auto minor = parse_number(text.substr(first + 1, second - first - 1));
  const auto patch = parse_number(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace quoma::config
