/*
 * Queues event frames per connection and fans them out by user. A sender's push stores the frame
 * and wakes the server, which collects all waiting frames through frames(); closed() then reports
 * the end of the connection, and release takes the stream off the list. The list holds only weak
 * references, so the connection's side keeps a stream alive. Each stream and the list have their
 * own mutex, and callbacks run with neither held.
 */
#include "change_streams.h"

#include <algorithm>

#include "field_merge.h"

namespace quoma::service {

void ChangeStream::wake() {
  std::function<void()> wake;
  {
    std::lock_guard guard(mutex_);
    // The callback is copied so that it can run after the mutex is released; one that called
    // frames() directly would otherwise deadlock.
    wake = wake_;
  }
  if (wake) wake();
}

void ChangeStream::push(std::string frame) {
  {
    std::lock_guard guard(mutex_);
    if (closed_) return;
    frames_.push_back(std::move(frame));
  }
  wake();
}

void ChangeStream::close() {
  {
    std::lock_guard guard(mutex_);
    closed_ = true;
  }
  wake();
}

void ChangeStream::open(std::function<void()> wake) {
  {
    std::lock_guard guard(mutex_);
    wake_ = std::move(wake);
    // Opens the stream at once so the reader sees the answer before the first event.
    frames_.push_front(kKeepAliveFrame);
  }
  this->wake();
}

bool ChangeStream::frames(std::string& out) {
  std::lock_guard guard(mutex_);
  // Frames still queued when the stream closes are not delivered.
  if (closed_) return false;
  for (const auto& frame : frames_) out += frame;
  frames_.clear();
  return true;
}

void ChangeStream::closed() {
  {
    std::lock_guard guard(mutex_);
    closed_ = true;
    wake_ = nullptr;
  }
  // Runs outside the stream's mutex, because it leads to ChangeStreams::release, which takes the
  // list's mutex.
  if (on_closed_) on_closed_(*this);
}

std::shared_ptr<ChangeStream> ChangeStreams::open(const std::string& user_id,
                                                  const std::string& session_key) {
  std::lock_guard guard(mutex_);
  const auto held = std::count_if(streams_.begin(), streams_.end(), [&](const auto& entry) {
    return entry.second.session_key == session_key;
  });
  if (static_cast<std::size_t>(held) >= kMaxStreamsPerSession) return nullptr;
  // The callback captures this list, so the list must outlive its streams.
  auto stream = std::make_shared<ChangeStream>([this](ChangeStream& done) { release(done); });
  streams_.emplace(user_id, OpenStream{session_key, stream, stream.get()});
  return stream;
}

void ChangeStreams::release(const ChangeStream& stream) {
  std::lock_guard guard(mutex_);
  for (auto it = streams_.begin(); it != streams_.end(); ++it) {
    // The address is only compared, never followed. Finding no match is normal after close_session
    // has already removed the entry.
    if (it->second.identity == &stream) {
      streams_.erase(it);
      return;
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
  std::vector<std::shared_ptr<ChangeStream>> targets;
  {
    std::lock_guard guard(mutex_);
    const auto [begin, end] = streams_.equal_range(user_id);
    for (auto it = begin; it != end; ++it) {
      if (auto stream = it->second.stream.lock()) targets.push_back(std::move(stream));
    }
  }
  // Strong references keep the targets alive once the list is unlocked. Pushing under the lock
  // would run server callbacks while other threads wait, and one that reached release would
  // deadlock.
  for (const auto& stream : targets) stream->push(frame);
}

std::size_t ChangeStreams::open_count(const std::string& user_id) {
  std::lock_guard guard(mutex_);
  return streams_.count(user_id);
}

void ChangeStreams::close_session(const std::string& session_key) {
  std::vector<std::shared_ptr<ChangeStream>> targets;
  {
    std::lock_guard guard(mutex_);
    for (auto it = streams_.begin(); it != streams_.end();) {
      if (it->second.session_key == session_key) {
        if (auto stream = it->second.stream.lock()) targets.push_back(std::move(stream));
        // Erasing here frees the session's places at once, without waiting for the connections to
        // end.
        it = streams_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& stream : targets) stream->close();
}

void ChangeStreams::close_all() {
  std::vector<std::shared_ptr<ChangeStream>> targets;
  {
    std::lock_guard guard(mutex_);
    // Entries stay listed here; each leaves through release when its connection ends.
    for (auto& [user, open] : streams_) {
      if (auto stream = open.stream.lock()) targets.push_back(std::move(stream));
    }
  }
  for (const auto& stream : targets) stream->close();
}

}  // namespace quoma::service
