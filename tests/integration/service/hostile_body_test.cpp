// Bodies built to hurt the service are refused with an answer, and the service goes on answering.
#include "json_depth.h"
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

using HostileBodyTest = ServiceTest;

// Builds the text directly, without a JSON value, so depths far beyond the limit can be sent. With
// depth 2 the result is [[0]].
std::string nested_list(std::size_t depth, const std::string& inner = "0") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST_F(HostileBodyTest, DeeplyNestedDocumentsAreRefusedOnEveryRoute) {
  const Account account = sign_in("nested");
  const std::string events_body =
      R"({"events":[{"idempotency_key":"k","event":"e","props":)" + nested_list(50000) + "}]}";
  const Answer events = call("POST", service_.url() + "/api/v1/events/batch", events_body);
  EXPECT_EQ(events.status, 400) << events.body;
  EXPECT_EQ(events.json()["error"], "invalid_json");

  const std::string push_body =
      R"({"changes":[{"table":"items","id":"a","data":{"id":"a","updatedAt":"x","deep":)" +
      nested_list(100000) + "}}]}";
  // Sent with a valid session, so the 400 is about the body and not about signing in.
  const Answer pushed =
      call("POST", api("/v1/sync/push?protocol=2&build=b1"), push_body, bearer(account));
  EXPECT_EQ(pushed.status, 400) << pushed.body;
  EXPECT_EQ(pushed.json()["error"], "invalid_json");

  // The lists alone are one level over the limit, before counting the object around them.
  const Answer signed_in = call("POST", api("/auth/otp/request"),
                                R"({"email":)" + nested_list(kMaxJsonDepth + 1, "\"a\"") + "}");
  EXPECT_EQ(signed_in.status, 400);
  EXPECT_EQ(signed_in.json()["error"], "invalid_json");

  EXPECT_EQ(pull(account, 0).status, 200) << "the service still answers";
}

TEST_F(HostileBodyTest, NestingWithinTheLimitIsAccepted) {
  const Account account = sign_in("nested-ok");
  // The six spare levels leave room for what wraps the value: the body, the list of changes, the
  // change and its data already take four.
  Json change = item("a", {{"deep", Json::parse(nested_list(kMaxJsonDepth - 6))}},
                     "2025-01-01T00:00:00.000Z");
  const Answer pushed = push(account, change);
  EXPECT_EQ(pushed.status, 200) << pushed.body;
  // The value must also come back unchanged, so accepting the push is not enough.
  EXPECT_EQ(pull(account, 0).json()["changes"][0]["data"]["deep"], change["data"]["deep"]);
}

}  // namespace
}  // namespace quoma::service::testing
