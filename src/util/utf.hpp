#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quoma::util {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One step of walking UTF-8 text.
struct Utf8Step {
  char32_t code_point;  // kReplacementCharacter when !valid
  std::size_t length;   // bytes consumed, at least 1
  bool valid;
};

// Reads the code point starting at byte `pos` (pos < text.size()). An ill-formed sequence is
// consumed as one maximal subpart (the longest prefix that could begin a well-formed sequence,
// at least one byte) and reported invalid, as the WHATWG and Unicode decoders do. Overlong forms,
// surrogates and values above U+10FFFF are ill-formed.
Utf8Step next_code_point(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view text);

// The code points of well-formed UTF-8; nullopt for any ill-formed sequence.
std::optional<std::u32string> decode_utf8(std::string_view text);

// Well-formed UTF-8 in which every maximal ill-formed subpart became U+FFFD.
std::string decode_utf8_lossy(std::string_view text);

// Appends the UTF-8 form of a code point (a surrogate or value above U+10FFFF becomes U+FFFD).
void append_utf8(std::string& out, char32_t code_point);

// The control characters: U+0000..U+001F and U+007F..U+009F.
constexpr bool is_control_character(char32_t code_point) {
  return code_point <= 0x1F || (code_point >= 0x7F && code_point <= 0x9F);
}

// Whether any code point of `text` is a control character. Ill-formed bytes count as U+FFFD,
// which is not one; callers that must refuse them check is_valid_utf8 as well.
bool contains_control_character(std::string_view text);

// The number of UTF-16 code units the text takes (two for each code point above U+FFFF), reading
// ill-formed subparts as U+FFFD.
std::size_t utf16_length(std::string_view text);

}  // namespace quoma::util
