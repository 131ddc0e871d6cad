// Sign-in codes cannot be guessed: failures count per address across codes and lock it out for
// longer each time, code requests are limited, and a copied database does not give codes back.
#include <filesystem>

#include "database.h"
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

class SignInLimitsTest : public ServiceTest {
 protected:
  SignInLimitsTest() : ServiceTest({}) {}  // the limits as the service ships them

  Answer request_code(const std::string& email) {
    return call("POST", api("/auth/otp/request"), compact_text(Json{{"email", email}}));
  }
  std::string last_code(const std::string& email) {
    return call("GET", api("/__test/mail?email=" + email)).json()["messages"].back()["code"];
  }
  Answer verify(const std::string& email, const std::string& code) {
    return call(
        "POST", api("/auth/native/otp/verify"),
        compact_text(Json{{"email", email}, {"code", code}, {"consentVersion", "2026-01"}}));
  }
  static std::string wrong(const std::string& code) {
    return code == "000000" ? "111111" : "000000";
  }
  void set_clock(std::int64_t offset_ms) {
    ASSERT_EQ(
        call("POST", api("/__test/clock"), compact_text(Json{{"offsetMs", offset_ms}})).status,
        200);
  }
};

TEST_F(SignInLimitsTest, FailuresCountAcrossCodesAndEachLockOutLastsTwiceAsLong) {
  const std::string email = unique_email("guess");
  ASSERT_EQ(request_code(email).status, 200);
  const std::string first = last_code(email);
  Answer wrong_answer;
  for (int i = 0; i < 5; ++i) {
    wrong_answer = verify(email, wrong(first));
    ASSERT_EQ(wrong_answer.status, 401);
  }
  ASSERT_EQ(request_code(email).status, 200);
  const std::string second = last_code(email);
  const Answer locked = verify(email, second);
  EXPECT_EQ(locked.status, 401) << "a new code does not lift the lock-out";
  EXPECT_EQ(locked.body, wrong_answer.body) << "a locked address answers as a wrong code";

  set_clock(61 * 1000);  // the first lock-out (1 minute) is over
  for (int i = 0; i < 5; ++i) ASSERT_EQ(verify(email, wrong(second)).status, 401);
  set_clock(122 * 1000);
  EXPECT_EQ(verify(email, second).status, 401) << "the second lock-out lasts 2 minutes";
  set_clock(182 * 1000);
  const Answer signed_in = verify(email, second);
  EXPECT_EQ(signed_in.status, 200) << signed_in.body;
}

TEST_F(SignInLimitsTest, CodeRequestsAreLimitedPerAddressWithRetryAfter) {
  const std::string email = unique_email("flood");
  for (int i = 0; i < 5; ++i) ASSERT_EQ(request_code(email).status, 200) << i;
  const Answer refused = request_code(email);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.json()["error"], "too_many_requests");
  ASSERT_EQ(refused.headers.count("Retry-After"), 1u);
  const int retry_after = std::stoi(refused.headers.find("Retry-After")->second);
  EXPECT_GT(retry_after, 590);
  EXPECT_LE(retry_after, 600);
  EXPECT_EQ(call("GET", api("/__test/mail?email=" + email)).json()["messages"].size(), 5u);

  set_clock(601 * 1000);
  EXPECT_EQ(request_code(email).status, 200) << "the window has moved on";
}

TEST_F(SignInLimitsTest, CodeRequestsAreLimitedPerClientAddress) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(request_code(unique_email("spray")).status, 200) << i;
  const std::string sixth = unique_email("spray");
  EXPECT_EQ(request_code(sixth).status, 429);
  EXPECT_TRUE(call("GET", api("/__test/mail?email=" + sixth)).json()["messages"].empty());
}

TEST_F(SignInLimitsTest, TestControlLowersRaisesAndTurnsTheLimitsOff) {
  const Answer lowered = call("POST", api("/__test/sign-in-limits"),
                              R"({"failuresBeforeLockout":2,"codeRequests":8})");
  ASSERT_EQ(lowered.status, 200) << lowered.body;
  EXPECT_EQ(lowered.json()["failuresBeforeLockout"], 2);
  EXPECT_EQ(lowered.json()["firstLockoutMs"], 60000);
  const std::string email = unique_email("lowered");
  ASSERT_EQ(request_code(email).status, 200);
  const std::string code = last_code(email);
  for (int i = 0; i < 2; ++i) verify(email, wrong(code));
  EXPECT_EQ(verify(email, code).status, 401) << "two failures lock the address";
  for (int i = 0; i < 7; ++i) ASSERT_EQ(request_code(email).status, 200) << "raised to 8";
  EXPECT_EQ(request_code(email).status, 429);

  ASSERT_EQ(call("POST", api("/__test/sign-in-limits"), R"({"off":true})").status, 200);
  const std::string free = unique_email("off");
  for (int i = 0; i < 12; ++i) ASSERT_EQ(request_code(free).status, 200) << i;
  for (int i = 0; i < 12; ++i) verify(free, wrong(last_code(free)));
  EXPECT_EQ(verify(free, last_code(free)).status, 200);
  EXPECT_EQ(call("POST", api("/__test/sign-in-limits"), R"({"codeRequests":-1})").status, 400);
}

TEST(SignInCodeDigests, ACopiedDatabaseDoesNotGiveTheCodeBack) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("quoma-service-codes-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "service.sqlite").string();
  ServiceProcess service({"--db", path});
  const std::string email = "copied@test.local";
  ASSERT_EQ(call("POST", service.url() + "/auth/otp/request", compact_text(Json{{"email", email}}))
                .status,
            200);
  const std::string code =
      call("GET", service.url() + "/__test/mail?email=" + email).json()["messages"][0]["code"];
  service.stop();

  Database copy(path);
  auto query = copy.prepare("SELECT code_hash FROM sign_in_codes WHERE email = ?");
  query.bind(1, email);
  ASSERT_TRUE(query.step());
  const std::string stored = query.text(0);
  // A plain digest of six digits is reversed by trying all million of them.
  EXPECT_NE(stored, sha256_hex(code));
  EXPECT_EQ(stored.find(code), std::string::npos);
  EXPECT_EQ(stored.size(), 64u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quoma::service::testing
