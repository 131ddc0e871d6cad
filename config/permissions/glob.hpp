#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quoma::config {

// A glob pattern matched against a whole text, character by character (UTF-8 code points):
//   *      any run of characters, also empty, also "/"
//   ?      exactly one character
//   [abc]  one of the listed characters; ranges "a-z"; "[!...]" negates; a "]" right after "[" or
//          "[!" is literal; "[*]" and "[?]" match the literal character.
// Patterns are compiled once, when the permission table is built.
class GlobPattern {
 public:
  // nullopt when the pattern does not parse (an unclosed "[", an empty class, a reversed range,
  // text that is not UTF-8).
  static std::optional<GlobPattern> compile(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& text() const { return text_; }

 private:
  struct AnyRun {};
  struct AnyOne {};
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Class {
    bool negated = false;
    std::vector<Range> ranges;
  };
  using Token = std::variant<char32_t, AnyRun, AnyOne, Class>;

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace quoma::config
