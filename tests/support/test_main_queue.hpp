#pragma once

// A main queue for tests: the thread that constructs it plays the main thread, and posted jobs
// run when that thread calls run_until() or drain(). It records the thread each job was posted
// from, so a test can tell where an answer was produced.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "src/platform/main_queue.hpp"

namespace quoma::testing {

class TestMainQueue final : public platform::MainQueue {
 public:
  TestMainQueue() : main_(std::this_thread::get_id()) {}

  void post(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    posted_from_.push_back(std::this_thread::get_id());
    wake_.notify_all();
  }

  bool is_main_thread() const override { return std::this_thread::get_id() == main_; }

  // Runs posted jobs on the calling (main) thread until `done` holds or `timeout` passes.
  // Returns whether `done` held.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      drain();
      if (done()) return true;
      std::unique_lock lock(mutex_);
      if (!wake_.wait_until(lock, deadline, [&] { return !jobs_.empty(); })) {
        lock.unlock();
        drain();
        return done();
      }
    }
  }

  // Runs every job posted so far, and those they post.
  void drain() {
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      try {
        job();
      } catch (...) {
      }
    }
  }

  std::thread::id main_thread() const { return main_; }

  std::vector<std::thread::id> posted_from() const {
    std::lock_guard lock(mutex_);
    return posted_from_;
  }

 private:
  std::thread::id main_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread::id> posted_from_;
};

}  // namespace quoma::testing
