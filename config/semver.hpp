#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quoma::config {

// A semantic version (semver.org 2.0.0).
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // empty: none
  std::string build_metadata;  // empty: none

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]" strictly: numbers without leading zeros that fit in
// 64 bits, dot-separated non-empty identifiers of [0-9A-Za-z-], numeric pre-release identifiers
// without leading zeros. nullopt for anything else.
std::optional<SemanticVersion> parse_semver(std::string_view text);

}  // namespace quoma::config
