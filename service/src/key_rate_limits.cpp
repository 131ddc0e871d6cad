#include "key_rate_limits.h"

#include <iterator>

namespace quoma::service {
namespace {

constexpr std::int64_t kMinuteMs = 60LL * 1000;

}  // namespace

bool KeyRateLimits::admit(const std::string& key_id, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  // Windows that have ended are dropped, so the map holds only keys used in the last minute.
  for (auto it = windows_.begin(); it != windows_.end();) {
    it = now_ms - it->second.start >= kMinuteMs ? windows_.erase(it) : std::next(it);
  }
  Window& window = windows_[key_id];
  if (window.count == 0) window.start = now_ms;
  if (window.count >= per_minute_) return false;
  ++window.count;
  return true;
}

}  // namespace quoma::service
