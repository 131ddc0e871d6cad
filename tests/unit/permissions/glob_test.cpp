/*
 * Checks glob patterns through a table of pattern and text pairs. compile() gives an empty result
 * for a pattern it cannot parse, and matches() compares the whole text, character by character
 * rather than byte by byte.
 */
#include "config/permissions/glob.hpp"

#include <gtest/gtest.h>

namespace quoma::config {
namespace {

struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(GlobPattern, MatchesTheWholeText) {
  const GlobCase cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "xmain", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "a/b/c", true},
      {"https://*", "https://a.test/x?y#z", true},
      {"https://*", "http://a.test/", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*ab", "aab", true},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"?", "я", true},  // one character, two bytes
      {"??", "я", false},
      {"panel-[0-9]", "panel-7", true},
      {"panel-[0-9]", "panel-a", false},
      {"[!a-c]x", "dx", true},
      {"[!a-c]x", "bx", false},
      {"[]]", "]", true},
      {"[*]", "*", true},
      {"[*]", "a", false},
      {"[?]", "?", true},
  };
  for (const GlobCase& c : cases) {
    auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern;
    EXPECT_EQ(pattern->matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

TEST(GlobPattern, RefusesPatternsThatDoNotParse) {
  // In "[!]" the bracket right after ! counts as a member, so the set is never closed. The byte
  // 0xff cannot occur in UTF-8.
  for (const char* bad : {"[", "[abc", "[!]", "[z-a]", "\xff"}) {
    EXPECT_FALSE(GlobPattern::compile(bad)) << bad;
  }
}

TEST(GlobPattern, ManyStarsStayFast) {
  // Without a b in the text no split can succeed; trying every split of 5000 letters over nine
  // stars would practically never end.
  auto pattern = GlobPattern::compile("*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(pattern);
  EXPECT_FALSE(pattern->matches(std::string(5000, 'a')));
}

}  // namespace
}  // namespace quoma::config
