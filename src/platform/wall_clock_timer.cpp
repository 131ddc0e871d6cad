/*
 * Lets the GLib loop watch a timerfd that arm_at sets to an absolute time. When it becomes
 * readable, on_readable works out whether the deadline passed or the clock was set, disarms the
 * timer and calls the handler. Each arming thus gives one wake at most, and the owner calls arm_at
 * again for the next.
 */
#include "src/platform/wall_clock_timer.hpp"

#include <glib-unix.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

namespace quoma::platform {

WallClockTimer::WallClockTimer(Handler handler) : handler_(std::move(handler)) {
  fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) return;
  source_ = g_unix_fd_add(
      fd_, G_IO_IN,
      [](gint fd, GIOCondition condition, gpointer self) -> gboolean {
        return on_readable(fd, condition, self);
      },
      this);
}

WallClockTimer::~WallClockTimer() {
  // The source goes before the descriptor, so the loop never polls a closed one.
  if (source_ != 0) g_source_remove(source_);
  if (fd_ >= 0) close(fd_);
}

void WallClockTimer::arm_at(std::int64_t at_ms) {
  if (fd_ < 0) return;
  // Zero disarms a timerfd: the earliest instant it can take is one nanosecond after the epoch.
  const std::int64_t ms = std::max<std::int64_t>(at_ms, 0);
  itimerspec spec{};
  // Splits milliseconds into seconds and nanoseconds: 1500 becomes 1 s and 500000000 ns.
  spec.it_value.tv_sec = static_cast<time_t>(ms / 1000);
  spec.it_value.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
  if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
  if (timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0)
    std::cerr << "[timer] the wall-clock deadline could not be set\n";
}

int WallClockTimer::on_readable(int fd, unsigned, void* data) {
  auto* self = static_cast<WallClockTimer*>(data);
  std::uint64_t expirations = 0;
  const ssize_t n = read(fd, &expirations, sizeof expirations);
  // Nothing has expired, so the timer stays armed.
  if (n < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;
  const Wake wake = n < 0 && errno == ECANCELED ? Wake::clock_changed : Wake::deadline;
  // A cancelled timer stays cancelled until it is set again; leave it disarmed either way.
  const itimerspec disarm{};
  // This must come before the handler: disarming afterwards would wipe out a deadline the handler
  // sets through arm_at.
  timerfd_settime(fd, 0, &disarm, nullptr);
  try {
    if (self->handler_) self->handler_(wake);
  } catch (...) {
    std::cerr << "[timer] the deadline's handler failed\n";
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace quoma::platform
