/*
 * Lets a test call the callback-based transfer service like a plain function and gives it settings
 * whose trust and environment the test controls. TransferCalls starts each command on its own task
 * runtime and blocks the caller on a future until the answer comes; error_of then reduces the
 * result to an error code.
 */
#pragma once

#include <future>
#include <map>
#include <string>

#include "src/framework/task_runtime.hpp"
#include "src/transfers/transfer_service.hpp"
#include "tests/integration/transfers/loopback_https.hpp"

namespace quoma::transfers::testing {

// Settings that trust only the test authority and see an environment of the test's choosing.
inline net::TransferSettings test_settings(const std::string& ca_pem,
                                           std::map<std::string, std::string> environment = {}) {
  net::TransferSettings settings = net::default_transfer_settings();
  settings.trusted_roots = ca_pem;
  settings.timeout_ms = 20000;
  // The map is captured by value, so it outlives this call. Names not in it read as unset, which
  // keeps the machine's own proxy variables out of the tests.
  settings.environment = [environment](const char* name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
  return settings;
}

// Runs the service's commands to their answer.
class TransferCalls {
 public:
  explicit TransferCalls(net::TransferSettings settings) : service_(std::move(settings)) {}

  Result<void> upload(std::string url, std::string data, std::string mime) {
    std::promise<Result<void>> answer;
    // The service has to answer exactly once: a second set_value would throw, and without a first
    // one get() would wait.
    auto answered = answer.get_future();
    service_.upload(std::move(url), std::move(data), std::move(mime), runtime_,
                    [&answer](Result<void> r) { answer.set_value(r); });
    return answered.get();
  }

  Result<std::string> download(std::string url) {
    std::promise<Result<std::string>> answer;
    auto answered = answer.get_future();
    service_.download(std::move(url), runtime_,
                      [&answer](Result<std::string> r) { answer.set_value(std::move(r)); });
    return answered.get();
  }

 private:
  // Declared before the service, so it is built first and destroyed last.
  framework::TaskRuntime runtime_{{2, 8}};
  HttpsTransferService service_;
};

// Success gives nullopt, which equals no ErrorCode, so a test that expects an error fails on
// success.
inline std::optional<ErrorCode> error_of(const Result<void>& r) {
  return r.ok() ? std::nullopt : std::optional<ErrorCode>(r.error());
}

template <class T>
std::optional<ErrorCode> error_of(const Result<T>& r) {
  return r.ok() ? std::nullopt : std::optional<ErrorCode>(r.error());
}

}  // namespace quoma::transfers::testing
