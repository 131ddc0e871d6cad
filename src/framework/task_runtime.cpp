/*
 * Runs queued jobs on two groups of threads that share the serve loop: workers started up front,
 * and blocking threads added as demand grows. Each queue has its own mutex, idle count and stop
 * flag; a separate mutex guards the list of blocking threads. Stopping wins over waiting work, so
 * jobs still queued then are not started.
 */
#include "src/framework/task_runtime.hpp"

#include <algorithm>

namespace quoma::framework {

std::size_t TaskRuntime::default_worker_count() {
  // hardware_concurrency may return 0 when the count is unknown; the floor of 2 covers that.
  return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

TaskRuntime::TaskRuntime() : TaskRuntime(Options{}) {}

TaskRuntime::TaskRuntime(Options options) : options_(options) {
  // With 0 threads allowed in a group, its queue would never be served.
  options_.workers = std::max<std::size_t>(1, options_.workers);
  options_.blocking_cap = std::max<std::size_t>(1, options_.blocking_cap);
  workers_.reserve(options_.workers);
  for (std::size_t i = 0; i < options_.workers; ++i) {
    workers_.emplace_back([this] { serve(worker_queue_); });
    worker_ids_.push_back(workers_.back().get_id());
  }
}

TaskRuntime::~TaskRuntime() {
  // Both queues stop before the first join, so idle threads wake and return, and a job still
  // running cannot queue further work.
  for (Queue* queue : {&worker_queue_, &blocking_queue_}) {
    std::lock_guard lock(queue->mutex);
    queue->stopping = true;
    queue->wake.notify_all();
  }
  {
    std::lock_guard lock(blocking_threads_mutex_);
    blocking_threads_.clear();  // joins
  }
  workers_.clear();  // joins
  // Queued jobs are dropped with the queues; their destructors may still answer through the
  // main queue, which outlives the runtime.
}

void TaskRuntime::serve(Queue& queue) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(queue.mutex);
      ++queue.idle;
      queue.wake.wait(lock, [&] { return queue.stopping || !queue.jobs.empty(); });
      --queue.idle;
      if (queue.stopping) return;
      job = std::move(queue.jobs.front());
      queue.jobs.pop_front();
    }
    try {
      job();
    } catch (...) {
      // The job's own answer path reports its failure; the thread serves on.
    }
  }
}

void TaskRuntime::push(Queue& queue, std::function<void()> job) {
  std::lock_guard lock(queue.mutex);
  if (queue.stopping) return;
  queue.jobs.push_back(std::move(job));
  queue.wake.notify_one();
}

void TaskRuntime::spawn(std::function<void()> task) { push(worker_queue_, std::move(task)); }

void TaskRuntime::spawn_blocking(std::function<void()> job) {
  bool grow = false;
  {
    std::lock_guard lock(blocking_queue_.mutex);
    if (blocking_queue_.stopping) return;
    blocking_queue_.jobs.push_back(std::move(job));
    // idle still counts a thread that was notified but has not woken, so it is compared with all
    // queued jobs: 1 idle and 2 queued adds a thread, 1 and 1 does not.
    grow = blocking_queue_.jobs.size() > blocking_queue_.idle;
    blocking_queue_.wake.notify_one();
  }
  if (!grow) return;
  std::lock_guard lock(blocking_threads_mutex_);
  // At the cap the job waits in the queue until a busy thread comes back for it.
  if (blocking_threads_.size() < options_.blocking_cap) {
    blocking_threads_.emplace_back([this] { serve(blocking_queue_); });
  }
}

bool TaskRuntime::on_worker() const {
  return std::find(worker_ids_.begin(), worker_ids_.end(), std::this_thread::get_id()) !=
         worker_ids_.end();
}

std::size_t TaskRuntime::blocking_thread_count() const {
  std::lock_guard lock(blocking_threads_mutex_);
  return blocking_threads_.size();
}

}  // namespace quoma::framework
