// Two devices that push different values of a member with the same change time end with the value
// the client's own tie-break picks.
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

using TieBreakTest = ServiceTest;

TEST_F(TieBreakTest, ExactTiesKeepTheValueWithTheGreaterClientJsonText) {
  const Account account = sign_in("ties");
  const std::string time = "2025-01-01T00:00:00.000Z";
  const struct {
    const char* id;
    Json first;
    Json second;
    Json kept;
  } cases[] = {
      // "！" (U+FF01) sorts after "😀" (U+D83D U+DE00) by UTF-16 code units, before it by bytes.
      {"t1", "\xF0\x9F\x98\x80", "\xEF\xBC\x81", "\xEF\xBC\x81"},
      {"t2", "\xEF\xBC\x81", "\xF0\x9F\x98\x80", "\xEF\xBC\x81"},
      // "0.0001" is greater than "0.00001" (the service's own writer says "1e-05").
      {"t3", 0.0001, 0.00001, 0.0001},
      {"t4", 0.00001, 0.0001, 0.0001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(push(account, item(c.id, {{"v", c.first}}, time)).status, 200);
    ASSERT_EQ(push(account, item(c.id, {{"v", c.second}}, time)).status, 200);
  }
  const Json pulled = pull(account, 0).json();
  Json kept = Json::object();
  for (const auto& change : pulled["changes"]) {
    kept[change["id"].get<std::string>()] = change["data"]["v"];
  }
  for (const auto& c : cases) EXPECT_EQ(kept[c.id], c.kept) << c.id;
}

TEST_F(TieBreakTest, EqualObjectsInAnotherMemberOrderDoNotChangeTheWinner) {
  // Three devices hold the same object in two member orders and a third value, all changed at
  // the same time. Whatever order their pushes arrive in, the feed keeps one value.
  const Account account = sign_in("tie-order");
  const std::string time = "2025-01-01T00:00:00.000Z";
  const Json first_order = Json::parse(R"({"b":1,"a":2})");
  const Json second_order = Json::parse(R"({"a":2,"b":1})");
  const Json other = Json::parse(R"({"a":3})");
  const std::vector<std::vector<Json>> arrivals = {{first_order, second_order, other},
                                                   {second_order, other, first_order},
                                                   {other, first_order, second_order},
                                                   {first_order, other, second_order}};
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    const std::string id = "order" + std::to_string(i);
    for (const Json& value : arrivals[i]) {
      ASSERT_EQ(push(account, item(id, {{"meta", value}}, time)).status, 200);
    }
  }
  for (const auto& change : pull(account, 0).json()["changes"]) {
    EXPECT_EQ(change["data"]["meta"], other) << change["id"];
  }
}

}  // namespace
}  // namespace quoma::service::testing
