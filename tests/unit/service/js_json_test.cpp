/*
 * Checks how values are written as JSON text, which of two values wins a tie, and how lone
 * surrogate escapes are repaired. The first two rest on testdata/tie-vectors.json, which each of
 * those tests loads afresh; the ordering and repair tests carry their own tables.
 */
#include "js_json.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quoma::service {
namespace {

Json load_tie_vectors() {
  std::ifstream file(QUOMA_SOURCE_DIR "/testdata/tie-vectors.json");
  return Json::parse(file);
}

TEST(TieVectors, ValuesAreWrittenAsTheClientWritesThem) {
  const Json vectors = load_tie_vectors();
  // An empty list would let the loop below pass without checking a thing.
  ASSERT_FALSE(vectors["texts"].empty());
  for (const auto& vector : vectors["texts"]) {
    SCOPED_TRACE(vector["name"].get<std::string>());
    EXPECT_EQ(js_json_text(vector["value"]), vector["text"].get<std::string>());
  }
}

TEST(TieVectors, TiesGoToTheGreaterTextByUtf16CodeUnits) {
  const Json vectors = load_tie_vectors();
  ASSERT_FALSE(vectors["ties"].empty());
  for (const auto& vector : vectors["ties"]) {
    SCOPED_TRACE(vector["name"].get<std::string>());
    // An absent member becomes a null pointer, which differs from a member holding JSON null. The
    // winner is compared by address, so tie_break_value must return one of the two pointers it was
    // given, not a copy.
    const Json* local = vector.contains("local") ? &vector["local"] : nullptr;
    const Json* incoming = vector.contains("incoming") ? &vector["incoming"] : nullptr;
    const Json* expected = vector["winner"] == "local" ? local : incoming;
    EXPECT_EQ(tie_break_value(local, incoming), expected);
  }
}

// Byte order and UTF-16 order differ here: U+1F600 starts with byte F0, above the EF of U+FF01,
// but its first code unit is D83D, below FF01, so it sorts first.
TEST(Utf16Order, SupplementaryCharactersSortBeforeTheUpperBasicPlane) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"\xF0\x9F\x98\x80", "\xEF\xBC\x81", -1},  // U+1F600 before U+FF01
      {"\xEE\x80\x80", "\xF0\x9F\x98\x80", 1},   // U+E000 after U+1F600
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", -1},
      {"\xED\x9F\xBF", "\xF0\x90\x80\x80", -1},  // U+D7FF before U+10000
      {"abc", "abd", -1},
      {"ab", "abc", -1},
      {"abc", "abc", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_utf16(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign exactly, so results are held to -1, 0 and 1.
    EXPECT_EQ(compare_utf16(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(LoneSurrogates, EscapesOfLoneHalvesBecomeTheReplacementCharacter) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"t":"cut \ud83d"})", R"({"t":"cut \ufffd"})"},
      {R"({"t":"\uDE00x"})", R"({"t":"\ufffdx"})"},
      {R"({"t":"\ud83d\ud83d\ude00"})", R"({"t":"\ufffd\ud83d\ude00"})"},
      {R"({"t":"\ud83d\u0041"})", R"({"t":"\ufffd\u0041"})"},
      {R"({"\ud83d":1})", R"({"\ufffd":1})"},
      {R"({"t":"\ud83d"})", R"({"t":"\ufffd"})"},
      {R"({"t":"\ud83d\ude00 whole"})", R"({"t":"\ud83d\ude00 whole"})"},
      {R"({"t":"\\ud83d"})", R"({"t":"\\ud83d"})"},  // an escaped backslash, then letters
      {R"({"t":"\\\ud83d"})", R"({"t":"\\\ufffd"})"},
      {R"({"t":"a\"b\n"})", R"({"t":"a\"b\n"})"},
  };
  for (const auto& c : cases) {
    const std::string fixed = replace_lone_surrogates(c.text);
    EXPECT_EQ(fixed, c.expected) << c.text;
    // With exceptions turned off, a parse failure yields a discarded value, so the repaired text
    // must still be valid JSON.
    EXPECT_FALSE(Json::parse(fixed, nullptr, false).is_discarded()) << fixed;
  }
}

}  // namespace
}  // namespace quoma::service
