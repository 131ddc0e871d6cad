// The open change streams (server-sent events) of every user. A stream is fed frames by
// `publish`; its reader thread waits for them and writes a keep-alive comment when nothing came
// for the keep-alive interval.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quoma::service {

inline constexpr auto kKeepAliveInterval = std::chrono::seconds(15);
inline constexpr const char* kKeepAliveFrame = ": keep-alive\n\n";

class ChangeStream {
 public:
  void push(std::string frame);
  void close();
  // The next frame, the keep-alive frame after `wait` without one, or nothing once closed.
  std::optional<std::string> next(std::chrono::milliseconds wait);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> frames_;
  bool closed_ = false;
};

class ChangeStreams {
 public:
  // A stream of the user, opened under the session with this token digest.
  std::shared_ptr<ChangeStream> open(const std::string& user_id, const std::string& session_key);
  void release(const std::string& user_id, const std::shared_ptr<ChangeStream>& stream);
  // Sends the "changed" event to every open stream of the users.
  void notify_changed(const std::vector<std::string>& user_ids, const std::string& scope);
  // Sends a frame exactly as given to every open stream of the user.
  void send_raw(const std::string& user_id, const std::string& frame);
  std::size_t open_count(const std::string& user_id);
  // Ends every stream opened under the session: it was logged out or revoked.
  void close_session(const std::string& session_key);
  void close_all();

 private:
  std::mutex mutex_;
  struct OpenStream {
    std::string session_key;
    std::shared_ptr<ChangeStream> stream;
  };
  std::multimap<std::string, OpenStream> streams_;  // by user id
};

}  // namespace quoma::service
