// Members and query parameters of the wrong JSON type are refused with 400 and the route's error
// shape, never a failure of the service.
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

using MemberTypesTest = ServiceTest;

// Sends hand-written JSON with members of the wrong type to the upload route and to the test
// control routes, and expects 400 with the error code invalid_request. The attachment is pushed
// first, so that a refusal comes from the body and not from a missing attachment. A null variant
// then succeeds, which separates an absent member from a wrong one.
TEST_F(MemberTypesTest, UploadUrlWithAWronglyTypedVariantIsABadRequest) {
  const Account account = sign_in("upload-types");
  Json row = item("att1", {{"mime", "text/plain"}}, "2025-01-01T00:00:00.000Z");
  // The helper builds a row for items; changing its table turns it into the attachment that the
  // upload route looks up.
  row["table"] = "attachments";
  ASSERT_EQ(push(account, {row}).status, 200);
  // A number and an array stand in for the text variant, and "5" shows that a size written as text
  // is not converted.
  for (const char* body : {R"({"variant":5,"size":5})", R"({"variant":["full"],"size":5})",
                           R"({"variant":"full","size":"5"})"}) {
    SCOPED_TRACE(body);
    const Answer answer =
        call("POST", api("/v1/attachments/att1/upload-url"), body, bearer(account));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json()["error"], "invalid_request");
    EXPECT_TRUE(answer.json()["message"].is_string());
  }
  EXPECT_EQ(call("POST", api("/v1/attachments/att1/upload-url"), R"({"variant":null,"size":5})",
                 bearer(account))
                .status,
            200)
      << "null counts as absent";
}

TEST_F(MemberTypesTest, TestControlRefusesWronglyTypedMembersAndQueryParameters) {
  const Account account = sign_in("control-types");
  // The cases run in order against one service, so those that succeed change its state:
  // offsetMs=1000 moves the clock and the next case sets it back to 0. The accepted fault is for
  // /x, a path no case requests. Its status "503" is taken although it is text, unlike the count
  // "many".
  const struct {
    const char* method;
    std::string path;
    std::string body;
    int status;
  } cases[] = {
      {"POST", "/__test/users", R"({"email":5})", 400},
      {"POST", "/__test/users", R"({"email":"typed@test.local","displayName":false})", 400},
      {"POST", "/__test/sessions", R"({"email":")" + account.email + R"(","kind":3})", 400},
      {"POST", "/__test/epoch", R"({"workspaceId":1})", 400},
      {"POST", "/__test/epoch", R"({"email":")" + account.email + R"(","replaceData":"yes"})", 400},
      {"POST", "/__test/min-build", R"({"build":20260101})", 400},
      {"POST", "/__test/clock", R"({"offsetMs":"soon"})", 400},
      {"POST", "/__test/clock", R"({"offsetMs":1.5})", 400},
      {"POST", "/__test/clock?offsetMs=abc", "", 400},
      {"POST", "/__test/clock?offsetMs=1000", "", 200},
      {"POST", "/__test/clock", R"({"offsetMs":0})", 200},
      {"POST", "/__test/faults", R"({"path":"/x","count":"many"})", 400},
      {"POST", "/__test/faults", R"({"path":"/x","status":"503"})", 200},
      {"POST", "/__test/faults", R"({"path":"/x","drop":1})", 400},
      {"POST", "/__test/faults", R"({"path":["/x"]})", 400},
      {"POST", "/__test/stream/raw", R"({"email":")" + account.email + R"(","frame":{}})", 400},
      {"GET", "/__test/mail?email=" + account.email, "", 200},
      {"GET", "/__test/streams?email=" + account.email, "", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body);
    const Answer answer = call(c.method, api(c.path), c.body);
    EXPECT_EQ(answer.status, c.status) << answer.body;
    if (c.status == 400) {
      EXPECT_EQ(answer.json()["error"], "invalid_request");
    }
  }
  // A plain request after all the refusals shows that none of them stopped the service.
  EXPECT_EQ(call("GET", api("/__test/health")).status, 200) << "the service keeps serving";
}

}  // namespace
}  // namespace quoma::service::testing
