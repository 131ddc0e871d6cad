// The open change streams (server-sent events) of every user. A stream is fed frames by
// `publish`; the server writes them out as they come, and a keep-alive comment when nothing came
// for the keep-alive interval. A session holds at most `kMaxStreamsPerSession` streams at once.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http_message.h"

namespace quoma::service {

inline constexpr auto kKeepAliveInterval = std::chrono::seconds(15);
inline constexpr const char* kKeepAliveFrame = ": keep-alive\n\n";
inline constexpr std::size_t kMaxStreamsPerSession = 8;

class ChangeStream : public StreamSource {
 public:
  explicit ChangeStream(std::function<void(ChangeStream&)> on_closed)
      : on_closed_(std::move(on_closed)) {}

  void push(std::string frame);
  void close();

  void open(std::function<void()> wake) override;
  bool frames(std::string& out) override;
  void closed() override;

 private:
  void wake();

  std::mutex mutex_;
  std::function<void()> wake_;
  std::deque<std::string> frames_;
  bool closed_ = false;
  std::function<void(ChangeStream&)> on_closed_;
};

class ChangeStreams {
 public:
  // A stream of the user, opened under the session with this token digest; nothing when the
  // session already holds the most streams it may. The stream leaves the list when its
  // connection ends.
  std::shared_ptr<ChangeStream> open(const std::string& user_id, const std::string& session_key);
  // Sends the "changed" event to every open stream of the users.
  void notify_changed(const std::vector<std::string>& user_ids, const std::string& scope);
  // Sends a frame exactly as given to every open stream of the user.
  void send_raw(const std::string& user_id, const std::string& frame);
  std::size_t open_count(const std::string& user_id);
  // Ends every stream opened under the session: it was logged out or revoked.
  void close_session(const std::string& session_key);
  void close_all();

 private:
  void release(const ChangeStream& stream);

  std::mutex mutex_;
  struct OpenStream {
    std::string session_key;
    std::weak_ptr<ChangeStream> stream;
    const ChangeStream* identity;
  };
  std::multimap<std::string, OpenStream> streams_;  // by user id
};

}  // namespace quoma::service
