// How many requests each API key may make in a minute: a fixed window per key, kept in memory by
// each instance of the service.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace quoma::service {

class KeyRateLimits {
 public:
  explicit KeyRateLimits(std::int64_t per_minute) : per_minute_(per_minute) {}

  // Counts a request of the key at `now_ms`; false when the key has used up its minute.
  bool admit(const std::string& key_id, std::int64_t now_ms);

 private:
  struct Window {
    std::int64_t start = 0;
    std::int64_t count = 0;
  };

  std::int64_t per_minute_;
  std::mutex mutex_;
  std::map<std::string, Window> windows_;
};

}  // namespace quoma::service
