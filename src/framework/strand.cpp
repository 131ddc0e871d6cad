/*
 * Serialises jobs over the blocking pool: a post to an idle strand starts one drain, which runs
 * queued jobs until none is left.
 */
#include "src/framework/strand.hpp"

#include <utility>

namespace quoma::framework {

Strand::Strand(TaskRuntime& runtime) : runtime_(runtime) {}

void Strand::post(std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (draining_) return;
    draining_ = true;
  }
  runtime_.spawn_blocking([self = shared_from_this()] { self->drain(); });
}

void Strand::drain() {
  for (;;) {
    std::function<void()> job;
    {
      const std::lock_guard lock(mutex_);
      // Checked and cleared under the lock that post takes, so a new job is either seen here or
      // starts another drain.
      if (jobs_.empty()) {
        draining_ = false;
        return;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (...) {
      // The job's own answer, if any, is its fallback.
    }
  }
}

}  // namespace quoma::framework
