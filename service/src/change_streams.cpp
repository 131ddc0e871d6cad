#include "change_streams.h"

#include "field_merge.h"

namespace quoma::service {

void ChangeStream::push(std::string frame) {
  {
    std::lock_guard guard(mutex_);
    frames_.push_back(std::move(frame));
  }
  ready_.notify_all();
}

void ChangeStream::close() {
  {
    std::lock_guard guard(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

std::optional<std::string> ChangeStream::next(std::chrono::milliseconds wait) {
  std::unique_lock guard(mutex_);
  ready_.wait_for(guard, wait, [this] { return closed_ || !frames_.empty(); });
  if (closed_) return std::nullopt;
  if (frames_.empty()) return std::string(kKeepAliveFrame);
  std::string frame = std::move(frames_.front());
  frames_.pop_front();
  return frame;
}

std::shared_ptr<ChangeStream> ChangeStreams::open(const std::string& user_id,
                                                  const std::string& session_key) {
  auto stream = std::make_shared<ChangeStream>();
  std::lock_guard guard(mutex_);
  streams_.emplace(user_id, OpenStream{session_key, stream});
  return stream;
}

void ChangeStreams::release(const std::string& user_id,
                            const std::shared_ptr<ChangeStream>& stream) {
  stream->close();
  std::lock_guard guard(mutex_);
  const auto [begin, end] = streams_.equal_range(user_id);
  for (auto it = begin; it != end; ++it) {
    if (it->second.stream == stream) {
      streams_.erase(it);
      break;
    }
  }
}

void ChangeStreams::notify_changed(const std::vector<std::string>& user_ids,
                                   const std::string& scope) {
  const std::string frame =
      "event: changed\ndata: " + compact_text(Json{{"scope", scope}}) + "\n\n";
  for (const auto& user_id : user_ids) send_raw(user_id, frame);
}

void ChangeStreams::send_raw(const std::string& user_id, const std::string& frame) {
  std::lock_guard guard(mutex_);
  const auto [begin, end] = streams_.equal_range(user_id);
  for (auto it = begin; it != end; ++it) it->second.stream->push(frame);
}

std::size_t ChangeStreams::open_count(const std::string& user_id) {
  std::lock_guard guard(mutex_);
  return streams_.count(user_id);
}

void ChangeStreams::close_session(const std::string& session_key) {
  std::lock_guard guard(mutex_);
  for (auto it = streams_.begin(); it != streams_.end();) {
    if (it->second.session_key == session_key) {
      it->second.stream->close();
      it = streams_.erase(it);
    } else {
      ++it;
    }
  }
}

void ChangeStreams::close_all() {
  std::lock_guard guard(mutex_);
  for (auto& [user, open] : streams_) open.stream->close();
}

}  // namespace quoma::service
