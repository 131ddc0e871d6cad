/*
 * Runs the fast reader for string members over small JSON texts and holds it to the general
 * parser. Each case states whether the fast reader should take the text or return nothing; where
 * it takes it, both readings are compared key by key. A separate test feeds in values of several
 * megabytes.
 */
#include "src/framework/json_strings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>

namespace quoma::framework {
namespace {

// Values come back in this order, whatever the order in the text: where data is written first,
// index 0 is still id.
constexpr std::array<std::string_view, 2> kKeys = {"id", "data"};

struct Case {
  const char* name;
  std::string text;
  bool fast;  // whether the fast reader takes the values, rather than leaving the text
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class StringMembers : public ::testing::TestWithParam<Case> {};

// Whatever the fast reader takes must be exactly what the general JSON reading of the same text
// gives, or the arguments of a command would depend on which reader ran.
TEST_P(StringMembers, AgreesWithTheGeneralReader) {
  const Case& c = GetParam();
  const auto values = string_members(c.text, kKeys);
  ASSERT_EQ(values.has_value(), c.fast);
  // Refused texts stop here because several of them are not valid JSON, and the general parser
  // would throw.
  if (!values) return;
  const auto general = nlohmann::json::parse(c.text);
  ASSERT_EQ(values->size(), kKeys.size());
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    EXPECT_EQ((*values)[i], general.at(std::string(kKeys[i])).get<std::string>()) << kKeys[i];
  }
}

// A refusal does not mean broken JSON: a missing key or a number is refused in valid text as well.
// With a repeated key the last value counts, so id "w" followed by id 1 is refused, while "first"
// then "last" yields "last".
INSTANTIATE_TEST_SUITE_P(
    Texts, StringMembers,
    ::testing::Values(
        Case{"plain", R"({"id":"w1","data":"AAEC"})", true},
        Case{"other order and spaces", " {\n \"data\" : \"AA==\" ,\t\"id\":\"w\" } ", true},
        Case{"extra members", R"({"id":"w","n":1e3,"o":{"a":[1,null]},"data":""})", true},
        Case{"escapes", R"({"id":"a\u00e9\/\"\n\ud83d\ude00","data":"\u0041"})", true},
        Case{"raw unicode", "{\"id\":\"\xC3\xA9\xF0\x9F\x98\x80\",\"data\":\"\"}", true},
        Case{"repeated key takes the last", R"({"id":"first","data":"","id":"last"})", true},
        Case{"missing key", R"({"id":"w"})", false},
        Case{"number for a string", R"({"id":5,"data":""})", false},
        Case{"null for a string", R"({"id":null,"data":""})", false},
        Case{"last repeat not a string", R"({"id":"w","data":"","id":1})", false},
        Case{"array", R"(["w","AA=="])", false}, Case{"string", R"("w")", false},
        Case{"empty text", "", false}, Case{"trailing text", R"({"id":"w","data":""} x)", false},
        Case{"two objects", R"({"id":"w","data":""}{})", false},
        Case{"bad literal elsewhere", R"({"id":"w","data":"","x":tru})", false},
        Case{"lone surrogate", R"({"id":"\ud800","data":""})", false},
        Case{"invalid utf-8", "{\"id\":\"\xFF\",\"data\":\"\"}", false},
        Case{"control character", "{\"id\":\"a\nb\",\"data\":\"\"}", false},
        Case{"trailing comma", R"({"id":"w","data":"",})", false}));

TEST(StringMembersLarge, TakesAPieceOfBackupSizeWhole) {
  const std::string data(1500000, 'Q');
  const std::string text = R"({"id":"w","data":")" + data + "\"}";
  const auto values = string_members(text, kKeys);
  ASSERT_TRUE(values);
  EXPECT_EQ((*values)[1], data);
  // 9 MiB is 9437184 characters. Here data comes first in the text, but it is still read back at
  // index 1.
  const std::string larger(9 * 1024 * 1024, 'Q');
  const auto upload = string_members(R"({"data":")" + larger + R"(","id":""})", kKeys);
  ASSERT_TRUE(upload);
  EXPECT_EQ((*upload)[1].size(), larger.size());
}

}  // namespace
}  // namespace quoma::framework
