#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "src/framework/task_runtime.hpp"

namespace quoma::framework {

// Runs jobs one at a time, in the order they were posted, on threads of a runtime's blocking
// pool. Posting never waits: the caller (the main thread, say) only queues the job. A job that
// throws ends that job only. A strand is shared: it stays alive while it has jobs to run. The
// runtime must outlive it; jobs still queued when the runtime stops are dropped unrun.
//
//   auto strand = std::make_shared<Strand>(runtime);
//   strand->post([] { write_piece(1); });
//   strand->post([] { write_piece(2); });   // starts after the first has returned
class Strand : public std::enable_shared_from_this<Strand> {
 public:
  explicit Strand(TaskRuntime& runtime);
  Strand(const Strand&) = delete;
  Strand& operator=(const Strand&) = delete;

  void post(std::function<void()> job);

 private:
  void drain();

  TaskRuntime& runtime_;
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool draining_ = false;
};

}  // namespace quoma::framework
