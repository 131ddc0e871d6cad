/*
 * Checks that the arguments and working folder of a second start survive being encoded and
 * decoded, and that malformed messages are refused.
 */
#include <gtest/gtest.h>

#include "src/framework/plugins/single_instance.hpp"

namespace quoma::framework {
namespace {

TEST(HandOverMessage, RoundTripsAndRefusesOtherShapes) {
  // The empty argument must come back as well, since dropping it would shift the ones after it.
  const SecondStart start{{"/usr/bin/corvane-quoma", "corvane-quoma://item/a1", ""}, "/home/u"};
  EXPECT_EQ(decode_second_start(encode_second_start(start)), start);

  for (const char* bad :
       {"", "[]", "null", R"({"args":[]})", R"({"cwd":"/"})", R"({"args":"x","cwd":"/"})",
        R"({"args":[1],"cwd":"/"})", R"({"args":[],"cwd":5})", R"({"args":[],"cwd":"/")"}) {
    EXPECT_FALSE(decode_second_start(bad).has_value()) << bad;
  }
}

// A broken byte must not make the encoding fail. Each one becomes U+FFFD, the bytes EF BF BD, so
// the start still arrives, though with changed text.
TEST(HandOverMessage, InvalidUtf8IsSentAsReplacementCharacters) {
  auto decoded = decode_second_start(encode_second_start({{"a\xc3", "\xff"}, "/\x80"}));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->args, (std::vector<std::string>{"a\xEF\xBF\xBD", "\xEF\xBF\xBD"}));
  EXPECT_EQ(decoded->cwd, "/\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quoma::framework
