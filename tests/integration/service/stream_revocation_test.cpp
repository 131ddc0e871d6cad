// A session's change streams end when the session does.
#include <chrono>
#include <mutex>
#include <thread>

#include "service_fixture.h"

namespace quoma::service::testing {
namespace {

// Holds one change stream open in the background until the service ends it.
class HeldStream {
 public:
  HeldStream(const std::string& origin, const std::string& token) {
    thread_ = std::thread([this, origin, token] {
      auto client = client_for(origin);
      client->set_read_timeout(60);
      client->Get("/v1/sync/stream", {{"Authorization", "QuomaSession " + token}},
                  [this](const char* data, std::size_t size) {
                    std::lock_guard guard(mutex_);
                    text_.append(data, size);
                    return true;
                  });
      ended_ = true;
    });
  }
  ~HeldStream() { thread_.join(); }
  bool ended() const { return ended_; }
  std::string text() {
    std::lock_guard guard(mutex_);
    return text_;
  }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::string text_;
  std::atomic<bool> ended_{false};
};

template <typename Predicate>
bool eventually(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

using StreamRevocationTest = ServiceTest;

TEST_F(StreamRevocationTest, LogoutEndsThatSessionsStreamsAndLeavesTheOthersOpen) {
  const Account account = sign_in("stream-logout");
  const Json second_session =
      call("POST", api("/__test/sessions"), compact_text(Json{{"email", account.email}})).json();
  Account other = account;
  other.token = second_session["token"];
  other.csrf = second_session["csrfToken"];
  const auto open_streams = [&] {
    return call("GET", api("/__test/streams?email=" + account.email)).json()["streams"];
  };

  HeldStream logged_out(service_.url(), account.token);
  HeldStream kept(service_.url(), other.token);
  ASSERT_TRUE(eventually([&] { return open_streams() == 2; }));

  ASSERT_EQ(call("POST", api("/auth/logout"), "", bearer(account)).status, 200);
  EXPECT_TRUE(eventually([&] { return logged_out.ended(); })) << "the stream stays open";
  EXPECT_EQ(open_streams(), 1);
  EXPECT_FALSE(kept.ended());

  ASSERT_EQ(push(other, {item("r1", {{"title", "x"}}, "2025-01-01T00:00:00.000Z")}).status, 200);
  EXPECT_TRUE(eventually([&] { return kept.text().find("event: changed") != std::string::npos; }));
  EXPECT_EQ(logged_out.text().find("event: changed"), std::string::npos);
  service_.stop();  // ends the stream that is still open
}

}  // namespace
}  // namespace quoma::service::testing
