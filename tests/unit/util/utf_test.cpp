/*
 * Covers the text helpers: strict and lossy UTF-8 decoding, encoding, control character detection,
 * UTF-16 length and percent decoding. The lossy cases also drive the strict functions, since an
 * input that comes back unchanged is valid UTF-8 and one that changes is not. Percent decoding
 * reuses the same case type.
 */
#include "src/util/utf.hpp"

#include <gtest/gtest.h>

#include "src/util/percent.hpp"

namespace quoma::util {
namespace {

struct LossyCase {
  std::string_view input;
  std::string_view expected;
};

// One replacement character stands for the longest piece that could still begin a valid sequence.
// E2 82 before "x" is such a piece and gives one; in E0 80 AF, 80 cannot follow E0, so each byte
// gives its own.
TEST(Utf8, LossyDecodeReplacesEachMaximalSubpart) {
  const LossyCase cases[] = {
      {"plain", "plain"},
      {"\xd0\x9a\xd0\xbe", "\xd0\x9a\xd0\xbe"},  // "Ко"
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // U+1F600
      {"a\xff"
       "b",
       "a\xef\xbf\xbd"
       "b"},                                     // byte that never begins a sequence
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},  // overlong "/"
      {"\xe0\x80\xaf", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // overlong, three bytes
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate U+D800
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // above U+10FFFF
      {"\xe2\x82"
       "x",
       "\xef\xbf\xbd"
       "x"},                             // truncated, then ASCII
      {"\xf0\x9f\x98", "\xef\xbf\xbd"},  // truncated at the end
  };
  for (const auto& c : cases) {
    // PrintToString escapes the raw bytes, which keeps the trace readable for broken input.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(decode_utf8_lossy(c.input), c.expected);
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected);
    EXPECT_EQ(decode_utf8(c.input).has_value(), c.input == c.expected);
  }
}

TEST(Utf8, DecodesCodePoints) {
  EXPECT_EQ(decode_utf8("a\xd0\x9a\xe2\x82\xac\xf0\x9f\x98\x80"),
            std::u32string({U'a', 0x41A, 0x20AC, 0x1F600}));
}

TEST(Utf8, AppendEncodesAndReplacesNonScalarValues) {
  std::string out;
  // The last two values, a surrogate and one past U+10FFFF, are not scalar values and each come
  // out as EF BF BD.
  for (char32_t c : {char32_t{0x24}, char32_t{0x41A}, char32_t{0x20AC}, char32_t{0x1F600},
                     char32_t{0xD800}, char32_t{0x110000}}) {
    append_utf8(out, c);
  }
  EXPECT_EQ(out, "$\xd0\x9a\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(Utf8, ControlCharactersAreC0DelAndC1) {
  struct Case {
    char32_t code_point;
    bool control;
  };
  // The values sit on both sides of each range edge: 1F and 20, 7E and 7F, 9F and A0.
  const Case cases[] = {{0x00, true},  {0x09, true},    {0x1F, true},   {0x20, false},
                        {0x7E, false}, {0x7F, true},    {0x80, true},   {0x9F, true},
                        {0xA0, false}, {0x200B, false}, {0xFFFD, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(is_control_character(c.code_point), c.control)
        << std::hex << static_cast<unsigned>(c.code_point);
  }
  EXPECT_TRUE(contains_control_character("name\x7f"));
  EXPECT_TRUE(contains_control_character("name\xc2\x85"));  // U+0085, two bytes
  EXPECT_FALSE(contains_control_character("\xd0\x9a\xd0\xb2\xd0\xbe\xd0\xbc\xd0\xb0"));
  EXPECT_FALSE(contains_control_character("\x85"));  // a lone continuation byte is not U+0085
}

TEST(Utf16, CountsSurrogatePairsAsTwoUnits) {
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc"), 3u);
  EXPECT_EQ(utf16_length("\xd0\x9a\xd0\xbe"), 2u);
  EXPECT_EQ(utf16_length("\xf0\x9f\x98\x80"), 2u);
  // The invalid byte counts as one replacement character, hence two units.
  EXPECT_EQ(utf16_length("a\xff"), 2u);
}

// A percent sign without two hex digits after it stays as it is: in "%41%" the first escape
// becomes A and the last sign is kept.
TEST(PercentDecode, DecodesOnlyCompleteEscapes) {
  const LossyCase cases[] = {
      {"/index%2Ehtml", "/index.html"},
      {"%2e%2E", ".."},
      {"/%ZZ", "/%ZZ"},
      {"%", "%"},
      {"%4", "%4"},
      {"100%", "100%"},
      {"%41%", "A%"},
      {"%E2%82%AC", "\xe2\x82\xac"},
      {"%00", std::string_view("\0", 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode(c.input), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace quoma::util
