// A session's change streams end when the session does.
#include "change_stream_reader.h"
#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

using StreamRevocationTest = ServiceTest;

// Opens one stream for each of two sessions of the same account and logs one out. The service's
// own stream count and both readers must agree on which one ended.
TEST_F(StreamRevocationTest, LogoutEndsThatSessionsStreamsAndLeavesTheOthersOpen) {
  const Account account = sign_in("stream-logout");
  const Account other = another_session(account);
  const auto open_streams = [&] {
    return call("GET", api("/__test/streams?email=" + account.email)).json()["streams"];
  };

  StreamReader logged_out(service_.url(), account);
  StreamReader kept(service_.url(), other);
  // Both streams must be registered before the logout, or there might be nothing for it to end.
  ASSERT_TRUE(wait_until([&] { return open_streams() == 2; }));

  ASSERT_EQ(call("POST", api("/auth/logout"), "", bearer(account)).status, 200);
  EXPECT_TRUE(wait_until([&] { return logged_out.ended(); })) << "the stream stays open";
  EXPECT_EQ(open_streams(), 1);
  EXPECT_FALSE(kept.ended());

  // The push comes from the remaining session, which shows that its credentials and its stream
  // both still work.
  ASSERT_EQ(push(other, {item("r1", {{"title", "x"}}, "2025-01-01T00:00:00.000Z")}).status, 200);
  EXPECT_TRUE(wait_until([&] { return kept.text().find("event: changed") != std::string::npos; }));
  EXPECT_EQ(logged_out.text().find("event: changed"), std::string::npos);
  service_.stop();  // ends the stream that is still open
}

}  // namespace
}  // namespace quoma::service::testing
