// The nesting depth of a body is measured on its text, before anything is built from it.
#include "json_depth.h"

#include <gtest/gtest.h>

namespace quoma::service {
namespace {

struct DepthCase {
  const char* name;
  std::string text;
  bool exceeds;
};

class JsonDepthTest : public ::testing::TestWithParam<DepthCase> {};

// The limit is 3 for each case. An object holding a list holding an object is exactly 3 deep and
// passes; putting an empty list in place of the innermost number makes 4.
TEST_P(JsonDepthTest, MeasuresListsAndObjectsOutsideStrings) {
  EXPECT_EQ(json_nesting_exceeds(GetParam().text, 3), GetParam().exceeds);
}

// Closers without an opener must leave the depth at zero: the four openers after them then reach 4
// and exceed the limit, which a negative count would hide.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonDepthTest,
    ::testing::Values(DepthCase{"AtTheLimit", R"({"a":[{"b":1}]})", false},
                      DepthCase{"OneBeyond", R"({"a":[{"b":[]}]})", true},
                      DepthCase{"SiblingsDoNotAddUp", R"([[[]],[[]],{"a":{"b":1}}])", false},
                      DepthCase{"BracketsInsideStrings", R"(["[[[[{{{{"])", false},
                      DepthCase{"EscapedQuoteKeepsTheString", R"(["\"[[[["])", false},
                      DepthCase{"EscapedBackslashEndsTheString", R"(["\\",[[[]]]])", true},
                      DepthCase{"UnbalancedClosersDoNotUnderflow", R"(]]]]}}}[[[[)", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quoma::service
