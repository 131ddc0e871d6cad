/*
 * Compiles glob patterns into tokens and matches whole texts against them. compile does all syntax
 * checks, so matches can walk the tokens without meeting a malformed one. Both sides are decoded
 * to code points first, so "?" consumes one character even when it takes several bytes.
 */
#include "config/permissions/glob.hpp"

#include <cstddef>

#include "src/util/utf.hpp"

namespace quoma::config {
namespace {

// Pattern and text are matched as sequences of code points.
std::optional<std::u32string> code_points(std::string_view text) { return util::decode_utf8(text); }

}  // namespace

std::optional<GlobPattern> GlobPattern::compile(std::string_view pattern) {
  std::optional<std::u32string> points = code_points(pattern);
  if (!points) return std::nullopt;
  GlobPattern compiled;
  compiled.text_ = std::string(pattern);
  const std::u32string& p = *points;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char32_t c = p[i];
    if (c == U'*') {
      // Adjacent stars collapse into one token, as "**" matches the same texts as "*".
      if (compiled.tokens_.empty() || !std::holds_alternative<AnyRun>(compiled.tokens_.back())) {
        compiled.tokens_.emplace_back(AnyRun{});
      }
    } else if (c == U'?') {
      compiled.tokens_.emplace_back(AnyOne{});
    } else if (c == U'[') {
      Class cls;
      std::size_t j = i + 1;
      if (j < p.size() && p[j] == U'!') {
        cls.negated = true;
        ++j;
      }
      bool first = true;
      bool closed = false;
      while (j < p.size()) {
        // A "]" in first place is a member, not the end: "[]a]" matches "]" or "a".
        if (p[j] == U']' && !first) {
          closed = true;
          break;
        }
        first = false;
        char32_t lo = p[j];
        // A dash just before the closing bracket is literal: "[a-c]" is one range, "[a-]" lists
        // "a" and "-".
        if (j + 2 < p.size() && p[j + 1] == U'-' && p[j + 2] != U']') {
          char32_t hi = p[j + 2];
          if (hi < lo) return std::nullopt;
          cls.ranges.push_back({lo, hi});
          j += 3;
        } else {
          cls.ranges.push_back({lo, lo});
          ++j;
        }
      }
      if (!closed || cls.ranges.empty()) return std::nullopt;
      compiled.tokens_.emplace_back(std::move(cls));
      // Stops on the closing bracket; the loop's increment then steps past it.
      i = j;
    } else {
      compiled.tokens_.emplace_back(c);
    }
  }
  return compiled;
}

bool GlobPattern::matches(std::string_view text) const {
  std::optional<std::u32string> points = code_points(text);
  // Text that is not UTF-8 matches no pattern, not even "*".
  if (!points) return false;
  const std::u32string& t = *points;

  auto one = [](const Token& token, char32_t c) {
    if (const auto* literal = std::get_if<char32_t>(&token)) return *literal == c;
    if (std::holds_alternative<AnyOne>(token)) return true;
    const auto& cls = std::get<Class>(token);
    bool in = false;
    for (const Range& r : cls.ranges) {
      if (c >= r.first && c <= r.last) {
        in = true;
        break;
      }
    }
    return in != cls.negated;
  };

  // Iterative matching with backtracking to the last "*": linear in practice, never exponential.
  std::size_t ti = 0, pi = 0;
  std::size_t star_pi = std::string::npos, star_ti = 0;
  while (ti < t.size()) {
    if (pi < tokens_.size() && std::holds_alternative<AnyRun>(tokens_[pi])) {
      star_pi = pi++;
      star_ti = ti;
    } else if (pi < tokens_.size() && one(tokens_[pi], t[ti])) {
      ++pi;
      ++ti;
    } else if (star_pi != std::string::npos) {
      // Lets the last star take one more character and retries behind it. With "a*bc" on "abbc",
      // the star first takes nothing and "c" fails at index 2; the star then takes the first "b"
      // and the rest fits.
      pi = star_pi + 1;
      ti = ++star_ti;
    } else {
      return false;
    }
  }
  while (pi < tokens_.size() && std::holds_alternative<AnyRun>(tokens_[pi])) ++pi;
  // Leftover tokens other than stars still need a character, so "a?" does not match "a".
  return pi == tokens_.size();
}

}  // namespace quoma::config
