// Sign-in codes cannot be guessed: failures count per address across codes and lock it out for
// longer each time, code requests are limited, and a copied database does not give codes back.
#include <filesystem>
#include <fstream>

#include "database.h"
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

// Drives a running service over HTTP to check its sign-in limits: tests request a code, read it
// from the test mailbox, submit right and wrong codes and compare the statuses, moving the
// service's clock through a test endpoint instead of waiting. Failures and requests add up inside
// the service, so the order and number of calls in a test decide what it proves. The proxy fixture
// repeats this with X-Forwarded-For choosing the device that is counted. The last fixture runs the
// service on a database path it keeps, then opens that file itself and recomputes the stored
// digest.
class SignInLimitsTest : public ServiceTest {
 protected:
  SignInLimitsTest() : ServiceTest({}) {}  // the limits as the service ships them

  Answer request_code(const std::string& email) {
    return call("POST", api("/auth/otp/request"), compact_text(Json{{"email", email}}));
  }
  // Takes the newest message, which the mailbox lists last. An accepted request_code() for the
  // address must come first, since back() needs a list that is not empty.
  std::string last_code(const std::string& email) {
    return call("GET", api("/__test/mail?email=" + email)).json()["messages"].back()["code"];
  }
  Answer verify(const std::string& email, const std::string& code) {
    return call(
        "POST", api("/auth/native/otp/verify"),
        compact_text(Json{{"email", email}, {"code", code}, {"consentVersion", "2026-01"}}));
  }
  // The fixed guess is swapped when it happens to be the real code, so the result differs from any
  // code: "000000" gives "111111", anything else gives "000000".
  static std::string wrong(const std::string& code) {
    return code == "000000" ? "111111" : "000000";
  }
  // The offset counts from real time and replaces the one before it; it is not added to it.
  // ASSERT_EQ needs a void function and leaves only this helper on failure, not the test that
  // called it.
  void set_clock(std::int64_t offset_ms) {
    ASSERT_EQ(
        call("POST", api("/__test/clock"), compact_text(Json{{"offsetMs", offset_ms}})).status,
        200);
  }
};

TEST_F(SignInLimitsTest, AGuesserBurnsTheCodeUnderAttackNotTheOwnersNextCode) {
  const std::string email = unique_email("guess");
  ASSERT_EQ(request_code(email).status, 200);
  const std::string attacked = last_code(email);
  // Declared outside the loop so that the last refusal is still there to compare with the answer
  // to the used-up code.
  Answer wrong_answer;
  for (int i = 0; i < 5; ++i) {
    wrong_answer = verify(email, wrong(attacked));
    ASSERT_EQ(wrong_answer.status, 401);
  }
  const Answer burned = verify(email, attacked);
  EXPECT_EQ(burned.status, 401) << "the code under attack is used up";
  EXPECT_EQ(burned.body, wrong_answer.body) << "a used-up code answers as a wrong one";

  // While the address is locked, a new code takes one wrong try only: guessing stays bounded.
  ASSERT_EQ(request_code(email).status, 200);
  const std::string guessed = last_code(email);
  EXPECT_EQ(verify(email, wrong(guessed)).status, 401);
  EXPECT_EQ(verify(email, guessed).status, 401) << "one wrong try uses up a code sent in a lock";

  // The owner reads the next code from the mailbox and signs in, lock or not.
  ASSERT_EQ(request_code(email).status, 200);
  // The right code goes in on the first try, so the single try a locked address allows is enough.
  const Answer owner = verify(email, last_code(email));
  EXPECT_EQ(owner.status, 200) << owner.body;
}

// The first lock-out runs from 0 to 60 s and is probed at 59 s and 61 s; the second starts at 61
// s, ends at 181 s and is probed at 180 s and 182 s. The five code requests, at 0, 59, 61, 180 and
// 182 s, are as many as one address may make in the request window, so one more here would be
// answered with 429.
TEST_F(SignInLimitsTest, EachLockOutLastsTwiceAsLongAndCodesAfterItTakeFullTries) {
  const std::string email = unique_email("lockouts");
  const auto lock_out = [&] {
    ASSERT_EQ(request_code(email).status, 200);
    const std::string code = last_code(email);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(verify(email, wrong(code)).status, 401);
    // The right code is refused after five failures, which shows that the lock-out began before
    // the clock is moved.
    ASSERT_EQ(verify(email, code).status, 401);
  };
  lock_out();
  set_clock(59 * 1000);
  ASSERT_EQ(request_code(email).status, 200);
  std::string code = last_code(email);
  // One wrong try tells the two states apart: in a lock-out it uses up the code, so the right code
  // then gets 401; outside one the right code would still get 200.
  verify(email, wrong(code));
  EXPECT_EQ(verify(email, code).status, 401) << "the first lock-out lasts a minute";

  set_clock(61 * 1000);
  lock_out();  // the second lock-out, two minutes from here
  set_clock(61 * 1000 + 119 * 1000);
  ASSERT_EQ(request_code(email).status, 200);
  code = last_code(email);
  verify(email, wrong(code));
  EXPECT_EQ(verify(email, code).status, 401) << "the second lock-out lasts two minutes";

  set_clock(61 * 1000 + 121 * 1000);
  ASSERT_EQ(request_code(email).status, 200);
  code = last_code(email);
  // Three failures stay below the five that lock, while in a lock-out the first of them would have
  // used up the code.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(verify(email, wrong(code)).status, 401);
  const Answer signed_in = verify(email, code);
  EXPECT_EQ(signed_in.status, 200) << "a code sent after the lock-out takes more than one try";
}

TEST_F(SignInLimitsTest, FailedTriesAgeOutOfTheFailureWindow) {
  const std::string email = unique_email("typos");
  ASSERT_EQ(request_code(email).status, 200);
  // Four failures, one short of a lock-out. No new code is requested in the loop, so each try is
  // against the same one.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(verify(email, wrong(last_code(email))).status, 401);
  set_clock(16 * 60 * 1000);  // past the 15-minute failure window
  ASSERT_EQ(request_code(email).status, 200);
  const std::string code = last_code(email);
  // If the four old failures still counted, this would be the fifth and the right code below would
  // be refused.
  ASSERT_EQ(verify(email, wrong(code)).status, 401);
  const Answer signed_in = verify(email, code);
  EXPECT_EQ(signed_in.status, 200) << "four old typos and a new one do not lock the address";
}

TEST_F(SignInLimitsTest, CodeRequestsAreLimitedPerAddressWithRetryAfter) {
  const std::string email = unique_email("flood");
  for (int i = 0; i < 5; ++i) ASSERT_EQ(request_code(email).status, 200) << i;
  const Answer refused = request_code(email);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.json()["error"], "too_many_requests");
  ASSERT_EQ(refused.headers.count("Retry-After"), 1u);
  // The wait is what remains of a 600-second window, so the range of 591 to 600 leaves the
  // requests above up to nine seconds to run.
  const int retry_after = std::stoi(refused.headers.find("Retry-After")->second);
  EXPECT_GT(retry_after, 590);
  EXPECT_LE(retry_after, 600);
  // Five messages for six requests: the refused one sent no mail.
  EXPECT_EQ(call("GET", api("/__test/mail?email=" + email)).json()["messages"].size(), 5u);

  set_clock(601 * 1000);
  EXPECT_EQ(request_code(email).status, 200) << "the window has moved on";
}

TEST_F(SignInLimitsTest, CodeRequestsAreLimitedPerClientAddress) {
  // Each request names a new email address, so no single one reaches its own limit; what the
  // requests share is the client address.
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
  // The answer also reports a limit the request did not name, which shows that it kept its value.
  EXPECT_EQ(lowered.json()["firstLockoutMs"], 60000);
  const std::string email = unique_email("lowered");
  ASSERT_EQ(request_code(email).status, 200);
  const std::string code = last_code(email);
  for (int i = 0; i < 2; ++i) verify(email, wrong(code));
  EXPECT_EQ(verify(email, code).status, 401) << "two failures lock the address";
  // With the request made before the wrong tries this makes eight, so the next one is the ninth
  // and is refused.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(request_code(email).status, 200) << "raised to 8";
  EXPECT_EQ(request_code(email).status, 429);

  ASSERT_EQ(call("POST", api("/__test/sign-in-limits"), R"({"off":true})").status, 200);
  const std::string free = unique_email("off");
  // Twelve requests and twelve wrong tries exceed both the shipped and the altered limits, and the
  // last code must still work after them.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(request_code(free).status, 200) << i;
  for (int i = 0; i < 12; ++i) verify(free, wrong(last_code(free)));
  EXPECT_EQ(verify(free, last_code(free)).status, 200);
  EXPECT_EQ(call("POST", api("/__test/sign-in-limits"), R"({"codeRequests":-1})").status, 400);
}

// Behind a balancer every request comes from the balancer's address; trusted, it names the
// device's, which the limits and test control then go by.
class BehindTrustedProxyTest : public ServiceTest {
 protected:
  BehindTrustedProxyTest() : ServiceTest({"--trusted-proxy", "127.0.0.1"}) {}

  Answer request_code_from(const std::string& device, const std::string& email) {
    return call("POST", api("/auth/otp/request"), compact_text(Json{{"email", email}}),
                {{"X-Forwarded-For", device}});
  }
};

TEST_F(BehindTrustedProxyTest, CodeRequestsAreLimitedPerDeviceTheProxyNames) {
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(request_code_from("203.0.113.5", unique_email("spray")).status, 200) << i;
  }
  EXPECT_EQ(request_code_from("203.0.113.5", unique_email("spray")).status, 429);
  EXPECT_EQ(request_code_from("203.0.113.6", unique_email("other")).status, 200)
      << "another device behind the same balancer is not held back";
  EXPECT_EQ(request_code_from("192.0.2.1, 203.0.113.5", unique_email("spoof")).status, 429)
      << "an address the device claims for itself is not believed";
}

TEST_F(BehindTrustedProxyTest, TestControlAnswersOnlyDevicesOnLoopback) {
  // Without the header the connection's own address decides, and that is loopback.
  EXPECT_EQ(call("GET", api("/__test/health")).status, 200);
  EXPECT_EQ(call("GET", api("/__test/health"), "", {{"X-Forwarded-For", "127.0.0.1"}}).status, 200);
  EXPECT_EQ(call("GET", api("/__test/health"), "", {{"X-Forwarded-For", "203.0.113.5"}}).status,
            403);
}

class SignInCodeKeyTest : public ::testing::Test {
 protected:
  // The process id keeps parallel runs apart. The directory is emptied first so that no database
  // or key file from an earlier test is picked up.
  SignInCodeKeyTest()
      : dir_(std::filesystem::temp_directory_path() /
             ("quoma-service-codes-" + std::to_string(getpid()))),
        db_path_((dir_ / "service.sqlite").string()) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~SignInCodeKeyTest() override { std::filesystem::remove_all(dir_); }

  // Uses EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value. The first
  // message is the right one as long as the service has sent this address a single code.
  static std::string issue_code(const ServiceProcess& service, const std::string& email) {
    EXPECT_EQ(
        call("POST", service.url() + "/auth/otp/request", compact_text(Json{{"email", email}}))
            .status,
        200);
    return call("GET", service.url() + "/__test/mail?email=" + email).json()["messages"][0]["code"];
  }

  // Returns an empty string when the address has no row, which the callers' comparisons then
  // report.
  std::string stored_digest(const std::string& email) const {
    Database copy(db_path_);
    auto query = copy.prepare("SELECT code_hash FROM sign_in_codes WHERE email = ?");
    query.bind(1, email);
    return query.step() ? query.text(0) : std::string();
  }

  // Every secret a copy of the database holds.
  std::vector<std::string> stored_secrets() const {
    Database copy(db_path_);
    auto query = copy.prepare("SELECT value FROM service_secrets");
    std::vector<std::string> secrets;
    while (query.step()) secrets.push_back(query.text(0));
    return secrets;
  }

  // Must stay declared before db_path_, whose initializer reads it.
  std::filesystem::path dir_;
  std::string db_path_;
};

TEST_F(SignInCodeKeyTest, TheKeyLivesInAPrivateFileBesideTheDatabaseNotInIt) {
  const std::string email = "copied@test.local";
  std::string code;
  {
    // The inner scope ends this service before the test opens its database file.
    ServiceProcess service({"--db", db_path_});
    code = issue_code(service, email);
  }
  const std::string stored = stored_digest(email);
  // A SHA-256 digest is 32 bytes, so 64 hex digits.
  ASSERT_EQ(stored.size(), 64u);
  EXPECT_NE(stored, sha256_hex(code)) << "a plain digest of six digits is reversed at once";
  // Tries each stored secret as the HMAC key over the address, a newline and the code, the same
  // message the key file is checked with below.
  for (const std::string& secret : stored_secrets()) {
    EXPECT_NE(stored, hmac_sha256_hex(secret, email + "\n" + code))
        << "the database holds the key its codes are digested under";
  }

  const std::filesystem::path key_file = db_path_ + ".code-key";
  ASSERT_TRUE(std::filesystem::exists(key_file));
  // The mask drops the bits beyond owner, group and others, leaving exactly mode 0600 to compare.
  EXPECT_EQ(std::filesystem::status(key_file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::ifstream in(key_file);
  std::string key;
  std::getline(in, key);
  EXPECT_EQ(stored, hmac_sha256_hex(key, email + "\n" + code));

  // A second process on the same database accepts the first one's code only if it digests under
  // the same key.
  ServiceProcess restarted({"--db", db_path_});
  const Answer signed_in =
      call("POST", restarted.url() + "/auth/native/otp/verify",
           compact_text(Json{{"email", email}, {"code", code}, {"consentVersion", "2026-01"}}));
  EXPECT_EQ(signed_in.status, 200) << "the key outlives a restart: " << signed_in.body;
}

TEST_F(SignInCodeKeyTest, TheKeyMayComeFromTheEnvironment) {
  const std::string key(64, 'k');
  // Set before the service starts, so that the new process finds it in its environment.
  setenv("QUOMA_SIGN_IN_CODE_KEY", key.c_str(), 1);
  const std::string email = "from-env@test.local";
  std::string code;
  {
    ServiceProcess service({"--db", db_path_});
    code = issue_code(service, email);
  }
  // Removed so that services started by later tests in this process do not inherit the key.
  unsetenv("QUOMA_SIGN_IN_CODE_KEY");
  EXPECT_EQ(stored_digest(email), hmac_sha256_hex(key, email + "\n" + code));
  // A key given from outside is not written beside the database.
  EXPECT_FALSE(std::filesystem::exists(db_path_ + ".code-key"));
}

}  // namespace
}  // namespace quoma::service::testing
