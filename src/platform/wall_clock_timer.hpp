#pragma once

// A deadline on the wall clock (CLOCK_REALTIME, a timerfd on the default GLib main context): it
// fires at that instant also when the computer slept through it, and at once when the system
// clock is set, so the owner can look at the clock again.

#include <cstdint>
#include <functional>

namespace quoma::platform {

class WallClockTimer {
 public:
  enum class Wake { deadline, clock_changed };
  using Handler = std::function<void(Wake)>;

  // `handler` runs on the main context; the timer is disarmed when it runs.
  explicit WallClockTimer(Handler handler);
  ~WallClockTimer();
  WallClockTimer(const WallClockTimer&) = delete;
  WallClockTimer& operator=(const WallClockTimer&) = delete;

  // Whether the kernel gave a timer; without one nothing ever fires.
  bool ok() const { return fd_ >= 0; }
  // Fires at `at_ms` (milliseconds since the Unix epoch); an instant already past fires at once.
  void arm_at(std::int64_t at_ms);

 private:
  static int on_readable(int fd, unsigned condition, void* self);

  Handler handler_;
  int fd_ = -1;
  unsigned source_ = 0;
};

}  // namespace quoma::platform
