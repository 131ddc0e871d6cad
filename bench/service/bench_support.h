// Pieces the service benchmarks share: a service in this process on free ports, a signed-in
// session made through test control, a one-row change, percentiles.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "field_merge.h"
#include "service.h"

namespace quoma::service::bench {

inline Options bench_options(const std::string& db_path = ":memory:") {
  Options options;
  options.port = 0;
  options.objects_port = 0;
  options.test_control = true;
  options.db_path = db_path;
  options.sign_in.failures_before_lockout = 0;
  options.sign_in.code_requests = 0;
  return options;
}

struct BenchSession {
  std::string token;
  httplib::Headers headers;  // bearer token and CSRF token
};

// A session of the user with this address, made (with the user) through test control.
inline BenchSession bench_session(const std::string& url, const std::string& email) {
  httplib::Client client(url);
  const std::string body = compact_text(Json{{"email", email}});
  client.Post("/__test/users", body, "application/json");
  const Json session = Json::parse(client.Post("/__test/sessions", body, "application/json")->body);
  BenchSession result{session["token"], {}};
  result.headers = {{"Authorization", "QuomaSession " + result.token},
                    {"x-csrf-token", session["csrfToken"].get<std::string>()}};
  return result;
}

inline std::string push_body(const std::string& id, int round) {
  const std::string at = "2025-03-01T00:00:00." + std::to_string(100 + round % 900) + "Z";
  const Json data{{"id", id},
                  {"title", "Change " + std::to_string(round)},
                  {"updatedAt", at},
                  {"_fieldTimes", {{"id", at}, {"title", at}}}};
  return compact_text(
      Json{{"changes", Json::array({Json{{"table", "items"}, {"id", id}, {"data", data}}})}});
}

inline double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

inline double percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<std::size_t>(fraction * (samples.size() - 1))];
}

}  // namespace quoma::service::bench
