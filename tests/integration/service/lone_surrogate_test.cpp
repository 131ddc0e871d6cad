// A text cut inside an emoji, as the client's JSON writer sends it, does not block a push.
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

using LoneSurrogateTest = ServiceTest;

TEST_F(LoneSurrogateTest, ACutEmojiIsStoredAsTheReplacementCharacterForEveryDevice) {
  const Account first = sign_in("cut-emoji");
  const Json second_session =
      call("POST", api("/__test/sessions"), compact_text(Json{{"email", first.email}})).json();
  Account second = first;
  second.token = second_session["token"];
  second.csrf = second_session["csrfToken"];

  // "cut 😀".slice(0, 5) as JSON.stringify writes it, beside a row without the fault.
  const std::string time = "2025-01-01T00:00:00.000Z";
  const std::string times = R"("_fieldTimes":{"id":")" + time + R"(","title":")" + time +
                            R"(","tags":")" + time + R"(","updatedAt":")" + time + R"("},)";
  const std::string body =
      R"({"changes":[{"table":"items","id":"c1","data":{"id":"c1","title":"cut \ud83d",)"
      R"("tags":{"\udc00":true},)" +
      times + R"("updatedAt":")" + time +
      R"("}},{"table":"items","id":"c2","data":{"id":"c2","title":"fine \ud83d\ude00",)" + times +
      R"("updatedAt":")" + time + R"("}}]})";
  const Answer pushed = call("POST", api("/v1/sync/push?protocol=2&build=b1"), body, bearer(first));
  ASSERT_EQ(pushed.status, 200) << pushed.body;
  EXPECT_EQ(pushed.json()["applied"], 2);
  EXPECT_TRUE(pushed.json()["conflicts"].empty()) << pushed.body;

  const Json changes = pull(second, 0).json()["changes"];
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0]["data"]["title"], "cut \xEF\xBF\xBD");
  EXPECT_EQ(changes[0]["data"]["tags"], Json({{"\xEF\xBF\xBD", true}}));
  EXPECT_EQ(changes[1]["data"]["title"], "fine \xF0\x9F\x98\x80");

  // The second device's rows, pushed back as pulled, are the stored rows: nothing changes.
  const Answer again = push(second, changes);
  EXPECT_EQ(again.json()["cursor"], pushed.json()["cursor"]) << again.body;
}

}  // namespace
}  // namespace quoma::service::testing
