// The first checks of every request, before any handler runs: the host names the service answers
// for (a page whose name was rebound to a loopback address is refused), the web origins that may
// call the API (one list for CORS and for the origin check of writes) and the body types each
// write accepts.
#pragma once

#include <string>
#include <vector>

#include "options.h"
#include "router.h"

namespace quoma::service {

// The web origins allowed to call the API: the app's own origin, then every `--allow-origin`.
// CORS answers and the origin check of writes both read this list; extend it here.
std::vector<std::string> allowed_origins(const Options& options);

// "http://" and a loopback host (localhost, 127.0.0.1 or [::1]) with an optional port: the pages
// of browser tests, which the list admits under --test-control.
bool is_loopback_http_origin(const std::string& origin);

// The host names the service answers for: the loopback names, then every `--allow-host`.
std::vector<std::string> served_host_names(const Options& options);

// The host name of a `Host` header without its port, lowercased ("[::1]:80" gives "::1").
std::string host_name_of(const std::string& host_header);

// The media types a write to `path` (without the API base path) accepts for a body.
std::vector<std::string> accepted_body_types(const std::string& path);

// The media type of a `Content-Type` value without its parameters, lowercased.
std::string media_type_of(const std::string& content_type);

class RequestGuard {
 public:
  explicit RequestGuard(const Options& options);

  bool serves_host(const Request& req) const;
  bool origin_allowed(const std::string& origin) const;

  // Answers 421 for a host the service does not serve; true when the request may go on.
  bool check_host(const Request& req, Response& res) const;
  // For state-changing requests of the API: 403 for a foreign `Origin`, then 415 for a body of
  // a type the route does not take. True when the request may go on.
  bool check_write(const Request& req, Response& res) const;
  // Sets the CORS headers for an allowed `Origin`.
  void allow_origin(const Request& req, Response& res) const;

 private:
  std::string base_path_;
  std::vector<std::string> origins_;
  bool loopback_pages_ = false;
  std::vector<std::string> hosts_;
};

}  // namespace quoma::service
