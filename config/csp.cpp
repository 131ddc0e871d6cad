/*
 * Turns a content security policy text into an ordered list of directives, edits that list and
 * writes it back as text. compose_policy_header and with_source both parse, change and write in
 * that order, and neither keeps state between calls. Both edit through directive(), which finds a
 * name or appends it, so a name occurs once in a parsed list.
 */
#include "config/csp.hpp"

#include <algorithm>

namespace quoma::config {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\f\r";

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kWhiteSpace);
  return text.substr(first, last - first + 1);
}

std::vector<std::string> split_pieces(std::string_view part) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // When no space is left, end is the size and start moves one past it, which ends the loop. Only
  // spaces separate pieces; a tab inside the part stays in its piece.
  while (start <= part.size()) {
    const std::size_t space = part.find(' ', start);
    const std::size_t end = space == std::string_view::npos ? part.size() : space;
    if (end > start) pieces.emplace_back(part.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// The reference points into the vector and is invalidated when a later call appends another
// directive.
std::vector<std::string>& directive(CspDirectives& directives, std::string_view name) {
  const auto found = std::find_if(directives.begin(), directives.end(),
                                  [&](const auto& entry) { return entry.first == name; });
  if (found != directives.end()) return found->second;
  return directives.emplace_back(std::string(name), std::vector<std::string>{}).second;
}

void add_hashes(CspDirectives& directives, std::string_view name,
                std::span<const CspHashEntry> hashes, CspHashEntry::Kind kind) {
  const bool any = std::any_of(hashes.begin(), hashes.end(),
                               [&](const CspHashEntry& entry) { return entry.kind == kind; });
  if (!any) return;
  std::vector<std::string>& sources = directive(directives, name);
  // A browser uses default-src only while the specific directive is absent. Creating script-src
  // with hashes alone would therefore block the program's own script files, which default-src
  // 'self' had allowed.
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) {
    sources.emplace_back("'self'");
  }
  for (const CspHashEntry& entry : hashes) {
    if (entry.kind == kind) sources.emplace_back(entry.source);
  }
}

}  // namespace

CspDirectives parse_policy(std::string_view policy) {
  CspDirectives directives;
  std::size_t start = 0;
  while (start <= policy.size()) {
    const std::size_t semicolon = policy.find(';', start);
    const std::size_t end = semicolon == std::string_view::npos ? policy.size() : semicolon;
    std::vector<std::string> pieces = split_pieces(trim(policy.substr(start, end - start)));
    if (!pieces.empty()) {
      // The name is copied from the first piece, and only the pieces after it are moved out. A
      // repeated name keeps its first position but takes the later sources: "a x; b y; a z"
      // becomes "a z; b y".
      directive(directives, pieces.front())
          .assign(std::make_move_iterator(pieces.begin() + 1),
                  std::make_move_iterator(pieces.end()));
    }
    start = end + 1;
  }
  return directives;
}

std::string write_policy(const CspDirectives& directives) {
  std::string text;
  for (const auto& [name, sources] : directives) {
    if (!text.empty()) text += "; ";
    text += name;
    for (const std::string& source : sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

std::string compose_policy_header(std::string_view policy, std::span<const CspHashEntry> hashes) {
  CspDirectives directives = parse_policy(policy);
  add_hashes(directives, "script-src", hashes, CspHashEntry::Kind::script);
  add_hashes(directives, "style-src", hashes, CspHashEntry::Kind::style);
  return write_policy(directives);
}

std::string with_source(std::string_view policy, std::string_view name, std::string_view source) {
  CspDirectives directives = parse_policy(policy);
  std::vector<std::string>& sources = directive(directives, name);
  // Sources are compared as exact text. Adding "data:" to "img-src 'self'" gives "img-src 'self'
  // data:", and adding it again changes nothing.
  if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
    sources.emplace_back(source);
  }
  return write_policy(directives);
}

}  // namespace quoma::config
