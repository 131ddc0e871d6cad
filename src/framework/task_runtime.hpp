#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace quoma::framework {

// The asynchronous task runtime of the host: a fixed set of workers for tasks, and a blocking pool
// that grows on demand (up to a cap) for calls that wait: the credential store, the save dialog,
// network transfers. A task never waits for a blocking job: it hands over a continuation, which
// runs on a worker once the job is done. Every job body runs inside try/catch(...); an exception
// ends that job only.
//
//   runtime.spawn([] { ... on a worker ... });
//   runtime.spawn_blocking<Result<int>>(
//       [] { return slow_call(); },                        // blocking pool
//       [](std::optional<Result<int>> r) { ... });         // worker; nullopt if the job threw
//
// Destroying the runtime stops taking work, lets running jobs finish, joins every thread and
// discards queued work without running it. Destroy it on a thread of its own never: tasks must
// not own the runtime they run on.
class TaskRuntime {
 public:
  struct Options {
    std::size_t workers = default_worker_count();
    std::size_t blocking_cap = 64;
  };

  // max(2, hardware_concurrency).
  static std::size_t default_worker_count();

  TaskRuntime();
  explicit TaskRuntime(Options options);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Runs `task` on a worker.
  void spawn(std::function<void()> task);

  // Runs `job` on a thread of the blocking pool.
  void spawn_blocking(std::function<void()> job);

  // Runs `job` in the blocking pool, then `then` on a worker with the job's value, or with nullopt
  // when the job threw.
  template <class T>
  void spawn_blocking(std::function<T()> job, std::function<void(std::optional<T>)> then);

  // Whether the calling thread is one of this runtime's workers.
  bool on_worker() const;

  std::size_t worker_count() const { return workers_.size(); }
  // Threads the blocking pool has started so far (it never shrinks).
  std::size_t blocking_thread_count() const;

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::size_t idle = 0;
    bool stopping = false;
  };

  static void serve(Queue& queue);
  void push(Queue& queue, std::function<void()> job);

  Options options_;
  Queue worker_queue_;
  Queue blocking_queue_;
  std::vector<std::jthread> workers_;
  std::vector<std::thread::id> worker_ids_;
  mutable std::mutex blocking_threads_mutex_;
  std::vector<std::jthread> blocking_threads_;
};

template <class T>
void TaskRuntime::spawn_blocking(std::function<T()> job,
                                 std::function<void(std::optional<T>)> then) {
  static_assert(!std::is_void_v<T>, "a blocking job with a continuation returns a value");
  spawn_blocking([this, job = std::move(job), then = std::move(then)]() mutable {
    auto outcome = std::make_shared<std::optional<T>>();
    try {
      outcome->emplace(job());
    } catch (...) {
      outcome->reset();
    }
    spawn([outcome, then = std::move(then)]() mutable { then(std::move(*outcome)); });
  });
}

}  // namespace quoma::framework
