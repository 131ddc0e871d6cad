/*
 * Keeps fault rules in the order they were added, under one mutex, and hands out a copy for each
 * matching request.
 */
#include "faults.h"

namespace quoma::service {

void Faults::add(FaultRule rule) {
  std::lock_guard guard(mutex_);
  rules_.push_back(std::move(rule));
}

std::optional<FaultRule> Faults::take(const std::string& method, const std::string& path) {
  std::lock_guard guard(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (it->method != method || it->path != path) continue;
    FaultRule match = *it;
    // The copy comes first, since erasing destroys the rule.
    if (--it->remaining <= 0) rules_.erase(it);
    return match;
  }
  return std::nullopt;
}

}  // namespace quoma::service
