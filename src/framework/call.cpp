/*
 * Brings one answer per call to the main thread. Copies of a Reply share one State; send() and the
 * fallback sent by ~State both pass through deliver(), which lets only the first answer reach the
 * sink.
 */
#include "src/framework/call.hpp"

#include <atomic>
#include <mutex>

namespace quoma::framework {

nlohmann::json Answer::as_json() const {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return std::get<nlohmann::json>(value);
}

struct Reply::State {
  Sink sink;
  std::shared_ptr<platform::MainQueue> queue;
  std::atomic<bool> sent{false};
  std::mutex fallback_mutex;
  std::optional<Answer> fallback;

  void deliver(Answer answer) {
    // Sets the flag and reads its old value in one step, so of two threads sending at once only
    // one goes on to use the sink.
    if (sent.exchange(true)) return;
    if (queue->is_main_thread()) {
      sink(std::move(answer));
      return;
    }
    // The task owns the sink and the answer, since this State may be gone before it runs.
    queue->post([sink = std::move(sink), answer = std::move(answer)]() mutable {
      sink(std::move(answer));
    });
  }

  ~State() {
    try {
      std::optional<Answer> last;
      {
        std::lock_guard lock(fallback_mutex);
        last = std::move(fallback);
      }
      if (last) deliver(std::move(*last));
    } catch (...) {
      // Nothing can be answered any more.
    }
  }
};

Reply::Reply(Sink sink, std::shared_ptr<platform::MainQueue> queue)
    : state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
  state_->queue = std::move(queue);
}

void Reply::send(Answer answer) const { state_->deliver(std::move(answer)); }

bool Reply::sent() const { return state_->sent.load(); }

void Reply::set_fallback(Answer answer) const {
  std::lock_guard lock(state_->fallback_mutex);
  state_->fallback = std::move(answer);
}

platform::MainQueue& Reply::queue() const { return *state_->queue; }

}  // namespace quoma::framework
