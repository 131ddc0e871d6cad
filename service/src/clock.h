// The service's notion of now: the system clock plus an offset that test control may set, so that
// token and link expiry can be tested without waiting.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace quoma::service {

class Clock {
 public:
  std::int64_t now_ms() const;
  void set_offset_ms(std::int64_t offset) { offset_ms_ = offset; }

 private:
  std::atomic<std::int64_t> offset_ms_{0};
};

// ISO 8601 text in UTC with milliseconds, e.g. 2026-01-02T03:04:05.678Z.
std::string iso_from_ms(std::int64_t ms);

}  // namespace quoma::service
