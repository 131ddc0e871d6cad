/*
 * Exercises four helpers of the service: signed object requests, object keys, secret comparison
 * with hashing, and command-line parsing. A signature is taken out of the query that the signer
 * builds and handed back to valid() with the same or an altered request. The option checks feed
 * argument lists to parse_options, which gives either filled options or an error.
 */
#include <gtest/gtest.h>

#include "crypto.h"
#include "object_storage.h"
#include "options.h"

namespace quoma::service {
namespace {

// Takes everything after "sig=" up to the end, so the signature has to be the last parameter of
// the query.
std::string signature_in(const std::string& query) { return query.substr(query.find("sig=") + 4); }

TEST(ObjectSigning, OnlyTheSignedRequestIsValid) {
  // A default-built signer has a key of its own, so the same object must both sign and check; a
  // second one, built further down, refuses this signature.
  const ObjectSigner signer;
  const SignedRequest request{"PUT", "attachments/ab/cd/full", 1000, 42};
  const std::string signature = signature_in(signer.query_for(request));
  EXPECT_TRUE(signer.valid(request, signature));

  // Each entry changes exactly one field of the signed request, so a field left out of the
  // signature would show up as a wrongly accepted entry.
  const SignedRequest altered[] = {
      {"GET", request.key, request.expires_at, request.max_size},
      {"PUT", "attachments/ab/cd/thumb", request.expires_at, request.max_size},
      {"PUT", request.key, request.expires_at + 1, request.max_size},
      {"PUT", request.key, request.expires_at, request.max_size + 1},
  };
  for (const auto& other : altered) EXPECT_FALSE(signer.valid(other, signature));
  EXPECT_FALSE(ObjectSigner().valid(request, signature)) << "another process's key";
  // Dropping the first character checks that a signature of the wrong length is refused.
  EXPECT_FALSE(signer.valid(request, signature.substr(1)));
}

// Each comparison changes one part of the key's input and leaves the rest alone.
TEST(ObjectSigning, KeysDependOnWorkspaceRecordAndVariant) {
  const std::string key = object_key({"personal:u1", "attachments", "id1", "full"});
  EXPECT_NE(key, object_key({"personal:u2", "attachments", "id1", "full"}));
  EXPECT_NE(key, object_key({"personal:u1", "attachments", "id1", "thumb"}));
  EXPECT_NE(key, object_key({"personal:u1", "assets", "id1", "full"}));
  // npos means that no character falls outside the set. The colon in the workspace name therefore
  // must not reach the key as it is.
  EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789/"), std::string::npos);
}

TEST(Secrets, CompareEqualOnlyWhenIdentical) {
  EXPECT_TRUE(secrets_equal("abc", "abc"));
  EXPECT_FALSE(secrets_equal("abc", "abd"));
  // A common prefix is not enough; the lengths must agree too.
  EXPECT_FALSE(secrets_equal("abc", "abcd"));
  // The published SHA-256 digest of "abc" pins both the algorithm and the lowercase hex form.
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Options, ParsesTheCommandLineAndRefusesFaults) {
  const auto parsed = parse_options({"--port", "0", "--objects-port", "5", "--db",
                                     ":memory:", "--base-path", "/api/", "--test-control"});
  // Stops the test on a refusal, since the lines below dereference the optional.
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->port, 0);
  EXPECT_EQ(parsed.options->objects_port, 5);
  // The trailing slash of "/api/" is dropped.
  EXPECT_EQ(parsed.options->base_path, "/api");
  EXPECT_TRUE(parsed.options->test_control);
  EXPECT_FALSE(parsed.options->print_otp);

  // The defaults are in milliseconds: a first lockout of one minute, a longest one of an hour, and
  // a request window of ten minutes.
  const SignInLimits defaults;
  EXPECT_EQ(defaults.failures_before_lockout, 5);
  EXPECT_EQ(defaults.first_lockout_ms, 60000);
  EXPECT_EQ(defaults.max_lockout_ms, 3600000);
  EXPECT_EQ(defaults.code_requests, 5);
  EXPECT_EQ(defaults.request_window_ms, 600000);
  const auto limited = parse_options({"--sign-in-failures",
                                      "3",
                                      "--sign-in-lockout",
                                      "30",
                                      "--sign-in-lockout-max",
                                      "600",
                                      "--code-requests",
                                      "9",
                                      "--code-request-window",
                                      "60",
                                      "--allow-origin",
                                      "https://web.quoma.test",
                                      "--allow-host",
                                      "api.quoma.test",
                                      "--public-origin",
                                      "https://sync.quoma.test",
                                      "--public-objects-origin",
                                      "https://files.quoma.test:8443",
                                      "--trusted-proxy",
                                      "::ffff:7f00:1"});
  ASSERT_TRUE(limited.options) << limited.error;
  EXPECT_EQ(limited.options->sign_in.failures_before_lockout, 3);
  // Durations are given in seconds and kept in milliseconds: 30 becomes 30000, and likewise 600
  // and 60 below.
  EXPECT_EQ(limited.options->sign_in.first_lockout_ms, 30000);
  EXPECT_EQ(limited.options->sign_in.max_lockout_ms, 600000);
  EXPECT_EQ(limited.options->sign_in.code_requests, 9);
  EXPECT_EQ(limited.options->sign_in.request_window_ms, 60000);
  EXPECT_EQ(limited.options->web_origins, std::vector<std::string>{"https://web.quoma.test"});
  EXPECT_EQ(limited.options->served_hosts, std::vector<std::string>{"api.quoma.test"});
  EXPECT_EQ(limited.options->public_origin, "https://sync.quoma.test");
  EXPECT_EQ(limited.options->public_objects_origin, "https://files.quoma.test:8443");
  // The list keeps the canonical spelling, not the one typed: the hex groups 7f00 and 1 become the
  // decimal bytes 127, 0, 0 and 1.
  EXPECT_EQ(limited.options->trusted_proxies, std::vector<std::string>{"::ffff:127.0.0.1"});
  const auto off = parse_options({"--no-sign-in-limits"});
  // A count of zero stands for no limit.
  EXPECT_EQ(off.options->sign_in.failures_before_lockout, 0);
  EXPECT_EQ(off.options->sign_in.code_requests, 0);
  EXPECT_TRUE(parse_options({"--help"}).options->help);

  // The first element names its type so that the braced list has one to deduce; the rest are
  // converted to it. Among the faults are a port above 65535, an option without its value, and a
  // base path without its leading slash.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--port", "70000"},
                                              {"--sign-in-failures", "-1"},
                                              {"--sign-in-lockout", "0"},
                                              {"--code-requests", "many"},
                                              {"--allow-origin", "web.quoma.test"},
                                              {"--allow-origin", "https://a.test/path"},
                                              {"--allow-host", "a b"},
                                              {"--public-origin", "https://a.test/api"},
                                              {"--trusted-proxy", "balancer.local"},
                                              {"--public-objects-origin", "files.quoma.test"},
                                              {"--port"},
                                              {"--tls-cert", "a.pem"},
                                              {"--base-path", "api"},
                                              {"--base-path", "/a b"},
                                              {"--bogus", "1"}}) {
    EXPECT_FALSE(parse_options(bad).options) << bad.front();
  }
}

}  // namespace
}  // namespace quoma::service
