/*
 * Exercises the runtime's two kinds of threads: a fixed set of workers for short tasks and a
 * growing, capped pool for jobs that block. Jobs are held at gates so that the tests can observe
 * the runtime while they wait. Completion callbacks run on a worker and hand results to the main
 * queue, where the test collects them.
 */
#include "src/framework/task_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <vector>

#include "support/test_main_queue.hpp"

namespace quoma::framework {
namespace {

using namespace std::chrono_literals;

// Polls `done` until it holds or ten seconds pass.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  // Checks once more, so a condition that became true during the last sleep still counts.
  return done();
}

// A gate a blocking job waits on until the test opens it.
struct Gate {
  // Must stay declared before opened: members are initialized in declaration order, and opened
  // takes its future from this promise. The shared future lets several jobs wait on one gate.
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
};

TEST(TaskRuntime, BlockingJobsNeverHoldAWorker) {
  TaskRuntime runtime(TaskRuntime::Options{2, 64});
  testing::TestMainQueue queue;
  constexpr int kJobs = 10;

  // If jobs occupied the two workers, only two could count down and the latch would stick at
  // eight.
  std::latch all_running(kJobs);
  std::vector<Gate> gates(kJobs);
  std::vector<int> answers;  // touched on the main thread only

  for (int i = 0; i < kJobs; ++i) {
    runtime.spawn([&, i] {
      runtime.spawn_blocking<int>(
          [&, i] {
            all_running.count_down();
            gates[i].opened.wait();
            return i;
          },
          [&](std::optional<int> done) {
            EXPECT_TRUE(runtime.on_worker());
            // The callback runs on a worker, so it only posts. It copies done, because the
            // parameter is gone by the time the queue runs this.
            queue.post([&answers, done] { answers.push_back(*done); });
          });
    });
  }

  // All ten wait at once although there are two workers.
  ASSERT_TRUE(eventually([&] { return all_running.try_wait(); }))
      << "blocking jobs did not run concurrently";

  // While they all wait, the workers still take tasks.
  std::promise<bool> worker_free;
  runtime.spawn([&] { worker_free.set_value(runtime.on_worker()); });
  auto free_future = worker_free.get_future();
  ASSERT_EQ(free_future.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(free_future.get());

  // Answers arrive in the order the jobs complete.
  const std::vector<int> release = {7, 2, 9, 0, 4, 1, 8, 3, 6, 5};
  for (int i : release) {
    // Waiting for each answer before opening the next gate fixes the order; two jobs released
    // together could finish either way round.
    const std::size_t before = answers.size();
    gates[i].open.set_value();
    ASSERT_TRUE(queue.run_until([&] { return answers.size() == before + 1; }));
  }
  EXPECT_EQ(answers, release);
  EXPECT_LE(runtime.blocking_thread_count(), 64u);
}

TEST(TaskRuntime, AThrowingJobEndsOnlyItselfAndReportsNoValue) {
  TaskRuntime runtime(TaskRuntime::Options{2, 4});
  std::promise<bool> got_value;
  runtime.spawn_blocking<int>([]() -> int { throw std::runtime_error("boom"); },
                              [&](std::optional<int> v) { got_value.set_value(v.has_value()); });
  auto future = got_value.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(future.get());

  // An exception that escapes a thread function terminates the process, so the runtime has to
  // catch even a thrown int that is no std::exception. The next task shows that it still serves.
  runtime.spawn([] { throw 42; });
  std::promise<void> still_serving;
  runtime.spawn([&] { still_serving.set_value(); });
  EXPECT_EQ(still_serving.get_future().wait_for(10s), std::future_status::ready);
}

TEST(TaskRuntime, BlockingPoolStopsGrowingAtItsCap) {
  TaskRuntime runtime(TaskRuntime::Options{2, 3});
  Gate gate;
  std::atomic<int> finished = 0;
  for (int i = 0; i < 8; ++i) {
    runtime.spawn_blocking([&] {
      gate.opened.wait();
      ++finished;
    });
  }
  // The gate is still closed, so no job has finished: eight were submitted, three hold a thread
  // and five wait in line. All eight finish once it opens.
  EXPECT_EQ(runtime.blocking_thread_count(), 3u);
  gate.open.set_value();
  EXPECT_TRUE(eventually([&] { return finished == 8; }));
}

TEST(TaskRuntime, DefaultsToAtLeastTwoWorkers) {
  EXPECT_GE(TaskRuntime::default_worker_count(), 2u);
  TaskRuntime runtime;
  EXPECT_EQ(runtime.worker_count(), TaskRuntime::default_worker_count());
}

}  // namespace
}  // namespace quoma::framework
