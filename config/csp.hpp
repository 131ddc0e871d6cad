#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quoma::config {

// One source text that a served page adds to its policy: a script or a style hash such as
// "'sha256-…='".
struct CspHashEntry {
  enum class Kind { script, style };
  Kind kind;
  std::string_view source;
};

// A parsed policy: directive names with their sources, in the order the directives first appear.
using CspDirectives = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Splits a policy at ";", trims white space around each part and splits it at spaces: the first
// piece names the directive, the others are its sources. Empty parts and empty pieces drop out; a
// later directive of the same name replaces the sources of the earlier one.
CspDirectives parse_policy(std::string_view policy);

// Writes directives as "name source source; name source": no ";" at the end.
std::string write_policy(const CspDirectives& directives);

// The policy header of one HTML response: the configured policy with the page's script hashes
// appended to "script-src" (created when missing, "'self'" added unless present) and its style
// hashes to "style-src" the same way. Without hashes of a kind that directive stays as configured.
std::string compose_policy_header(std::string_view policy, std::span<const CspHashEntry> hashes);

// The policy with `source` added to `directive` (created when missing); unchanged when the
// directive already names it.
std::string with_source(std::string_view policy, std::string_view directive,
                        std::string_view source);

}  // namespace quoma::config
