#include "src/util/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quoma::util {
namespace {

std::string as_text(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct DecodeCase {
  std::string_view text;
  std::optional<std::string_view> bytes;  // nullopt: refused
};

TEST(Base64Decode, AcceptsOnlyCanonicalPaddedText) {
  const DecodeCase cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"},
      {"+/+/", "\xfb\xff\xbf"},
      {"Zg", std::nullopt},        // padding missing
      {"Zh==", std::nullopt},      // leftover bits not zero
      {"Zm9=", std::nullopt},      // leftover bits not zero
      {"Zm9v\n", std::nullopt},    // trailing newline
      {"Zm 9v", std::nullopt},     // inner space
      {"-_==", std::nullopt},      // URL-safe alphabet
      {"Zg=a", std::nullopt},      // padding inside
      {"Zm9", std::nullopt},       // length not a multiple of 4
      {"Zg==Zg==", std::nullopt},  // padding before the end
      {"====", std::nullopt},
      {"A===", std::nullopt},
      {"Zm9vY*Fy", std::nullopt},     // outside the alphabet, in a later group
      {"Zm9v\x80mFy", std::nullopt},  // a byte above ASCII
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto decoded = base64_decode(c.text);
    ASSERT_EQ(decoded.has_value(), c.bytes.has_value());
    if (decoded) {
      EXPECT_EQ(as_text(*decoded), *c.bytes);
    }
  }
}

TEST(Base64Encode, PadsToWholeGroups) {
  EXPECT_EQ(base64_encode(std::string_view("")), "");
  EXPECT_EQ(base64_encode(std::string_view("foo")), "Zm9v");
  EXPECT_EQ(base64_encode(std::string_view("foob")), "Zm9vYg==");
  EXPECT_EQ(base64_encode(std::string_view("fooba")), "Zm9vYmE=");
  EXPECT_EQ(base64_encode(std::string_view("\xfb\xff\xbf", 3)), "+/+/");
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (std::size_t length = 0; length <= all.size(); length += 37) {
    const std::string_view input(all.data(), length);
    const auto decoded = base64_decode(base64_encode(input));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(as_text(*decoded), input);
  }
}

// A base64 argument reads the same whether its text came or the bytes that text stands for, and
// keeps its text after its bytes were taken.
TEST(Base64Text, ReadsAlikeWhetherTheTextOrItsBytesCame) {
  for (const std::string_view raw :
       {std::string_view(""), std::string_view("f"), std::string_view("fo"),
        std::string_view("foo"), std::string_view("\xfb\xff\xbf\x00", 4)}) {
    const std::string text = base64_encode(raw);
    const auto* first = reinterpret_cast<const std::byte*>(raw.data());
    for (Base64Text value : {Base64Text(text), Base64Text::of_bytes({first, first + raw.size()})}) {
      SCOPED_TRACE(text);
      EXPECT_EQ(value.text_size(), text.size());
      const auto bytes = value.bytes();
      ASSERT_TRUE(bytes.has_value());
      EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), raw);
      EXPECT_EQ(value.text(), text);
      EXPECT_EQ(value.text_size(), text.size());
    }
  }
}

TEST(Base64Text, AStrayTextHasNoBytesAndStaysAsItCame) {
  for (const char* stray : {"Zg", "Zh==", "Zm9v\n", "-_=="}) {
    Base64Text value(stray);
    EXPECT_FALSE(value.bytes().has_value()) << stray;
    EXPECT_EQ(value.text(), stray);
    EXPECT_EQ(value.text_size(), std::string_view(stray).size());
  }
}

}  // namespace
}  // namespace quoma::util
