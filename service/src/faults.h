// Injected faults for tests: the next N requests that match a method and path answer a chosen
// status, wait first, or lose their connection.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quoma::service {

struct FaultRule {
  std::string method;
  std::string path;
  int remaining = 1;
  int status = 0;  // 0: answer normally after the wait
  std::int64_t hang_ms = 0;
  bool drop = false;
};

class Faults {
 public:
  void add(FaultRule rule);
  // Uses up one match of the first rule for this request, if any.
  std::optional<FaultRule> take(const std::string& method, const std::string& path);

 private:
  std::mutex mutex_;
  std::vector<FaultRule> rules_;
};

}  // namespace quoma::service
