// Command line of the service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quoma::service {

// Limits on sign-in by code. A count of 0 turns that limit off.
struct SignInLimits {
  int failures_before_lockout = 5;          // failed verifications per address and per code
  std::int64_t failure_window_ms = 900000;  // failures older than this no longer count
  std::int64_t first_lockout_ms = 60000;    // doubles with every further lock-out
  std::int64_t max_lockout_ms = 3600000;    // the longest lock-out
  int code_requests = 5;                    // per address and per client address in the window
  std::int64_t request_window_ms = 600000;
};

struct Options {
  int port = 47810;
  int objects_port = 47811;
  std::string db_path = ":memory:";
  std::string tls_cert;
  std::string tls_key;
  std::string static_dir;
  std::string base_path;  // "" or "/path" without a trailing slash
  // The origins devices reach the API and the objects server at, when that is not this
  // instance's own address (behind a balancer); "" for the instance's own.
  std::string public_origin;
  std::string public_objects_origin;
  std::string min_build;
  bool test_control = false;
  bool print_otp = false;
  std::vector<std::string> web_origins;      // --allow-origin, besides the app's own origin
  std::vector<std::string> served_hosts;     // --allow-host, besides the loopback names
  std::vector<std::string> trusted_proxies;  // --trusted-proxy, canonical addresses
  SignInLimits sign_in;
  std::size_t max_connections = 4096;      // open at once; more are answered 503
  std::int64_t idle_timeout_ms = 10000;    // before a request's first byte
  std::int64_t header_timeout_ms = 10000;  // from its first byte to the end of its headers
  std::int64_t body_timeout_ms = 30000;    // between two reads of its body
  bool help = false;
};

struct ParsedOptions {
  std::optional<Options> options;
  std::string error;  // set when `options` is empty
};

ParsedOptions parse_options(const std::vector<std::string>& args);

// The text that --help prints.
std::string usage_text();

}  // namespace quoma::service
