#pragma once

#include <functional>
#include <thread>

namespace quoma::platform {

// Hands work to the main thread (the thread of the GTK loop): answers of task commands, events,
// anything that must touch GTK or WebKit. post() may be called from any thread.
class MainQueue {
 public:
  virtual ~MainQueue() = default;

  // Runs `job` later on the main thread. A job that throws is caught and dropped.
  virtual void post(std::function<void()> job) = 0;

  // Whether the calling thread is the main thread.
  virtual bool is_main_thread() const = 0;
};

// The main queue of the running program: jobs run as idle sources of the default GLib main
// context. Construct it on the main thread.
class GlibMainQueue final : public MainQueue {
 public:
  GlibMainQueue();

  void post(std::function<void()> job) override;
  bool is_main_thread() const override;

 private:
  std::thread::id main_thread_;
};

}  // namespace quoma::platform
