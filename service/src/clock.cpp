/*
 * Gives the current time as milliseconds since the epoch, shifted by the offset, and formats such
 * a count as UTC text.
 */
#include "clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace quoma::service {

std::int64_t Clock::now_ms() const {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() + offset_ms_;
}

std::string iso_from_ms(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0; 1500 ms gives 1970-01-01T00:00:01.500Z.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

}  // namespace quoma::service
