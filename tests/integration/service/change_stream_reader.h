// Reads one change stream of a running service in the background, and waits on conditions.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "service_fixture.h"

namespace quoma::service::testing {

// Reads one change stream in the background and counts its "changed" events; leaving it ends
// the stream at its next frame. `headers` go with the request besides the session's.
class StreamReader {
 public:
  StreamReader(const std::string& origin, const Account& account, httplib::Headers headers = {}) {
    headers.emplace("Accept", "text/event-stream");
    headers.emplace("Authorization", "QuomaSession " + account.token);
    thread_ = std::thread([this, origin, headers = std::move(headers)] {
      auto client = client_for(origin);
      client->set_read_timeout(60);
      client->Get("/v1/sync/stream", headers, [this](const char* data, std::size_t size) {
        std::lock_guard guard(mutex_);
        text_.append(data, size);
        return !stopping_;
      });
      ended_ = true;
    });
  }
  ~StreamReader() {
    stopping_ = true;
    thread_.join();
  }
  std::size_t changed_events() {
    std::lock_guard guard(mutex_);
    std::size_t count = 0;
    for (auto at = text_.find("event: changed\ndata: "); at != std::string::npos;
         at = text_.find("event: changed\ndata: ", at + 1)) {
      ++count;
    }
    return count;
  }
  // The service ended the stream.
  bool ended() const { return ended_; }
  std::string text() {
    std::lock_guard guard(mutex_);
    return text_;
  }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::string text_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ended_{false};
};

// Polls `condition` until it holds or ten seconds have passed; answers whether it held.
template <class Condition>
bool wait_until(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace quoma::service::testing
