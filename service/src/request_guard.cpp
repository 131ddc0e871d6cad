/*
 * Decides by Host, Origin and body type whether a request may go on, and writes the CORS headers.
 * The constructor builds the lists from Options, and the checks only read them. check_host and
 * check_write return true to let a request pass; on false they have already filled in the error
 * response, so the caller should stop there. allow_origin refuses nothing and only adds headers.
 */
#include "request_guard.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "http_support.h"
#include "service_state.h"

namespace quoma::service {
namespace {

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool changes_state(const std::string& method) {
  // Lists the reading methods, so an unknown method counts as a write and is checked.
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

bool carries_body(const Request& req) {
  // A body sent with a transfer encoding has no length announced ahead, so the header alone counts
  // as a body.
  if (req.has_header("Transfer-Encoding")) return true;
  const std::string length = trimmed(req.get_header_value("Content-Length"));
  // "0" and "000" mean no body; any other non-empty text counts as one.
  return !length.empty() && length.find_first_not_of('0') != std::string::npos;
}

}  // namespace

std::vector<std::string> allowed_origins(const Options& options) {
  std::vector<std::string> origins{kAppOrigin};
  for (const auto& origin : options.web_origins) {
    if (!contains(origins, origin)) origins.push_back(origin);
  }
  return origins;
}

bool is_loopback_http_origin(const std::string& origin) {
  constexpr std::string_view kScheme = "http://";
  if (!origin.starts_with(kScheme)) return false;
  const std::string_view rest = std::string_view(origin).substr(kScheme.size());
  for (const std::string_view host : {"localhost", "127.0.0.1", "[::1]"}) {
    if (!rest.starts_with(host)) continue;
    const std::string_view port = rest.substr(host.size());
    if (port.empty()) return true;
    if (port.front() != ':' || port.size() < 2 || port.size() > 6) return false;
    return std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  return false;
}

std::vector<std::string> served_host_names(const Options& options) {
  std::vector<std::string> hosts{"127.0.0.1", "localhost", "::1"};
  for (const auto& host : options.served_hosts) {
    // host_name_of lowers the Host header, so the names have to be lowercase here too. It also
    // strips the brackets, which is why the list holds "::1".
    const std::string name = lowercase(host);
    if (!contains(hosts, name)) hosts.push_back(name);
  }
  return hosts;
}

// "LocalHost:47810" gives "localhost" and "[::1]:47811" gives "::1". A malformed bracket form
// gives an empty name, which is not among the served hosts.
std::string host_name_of(const std::string& host_header) {
  const std::string host = lowercase(trimmed(host_header));
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string::npos) return {};
    const std::string rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return {};
    return host.substr(1, close - 1);
  }
  return host.substr(0, host.find(':'));
}

// Expects the path without the base path; check_write removes it first.
std::vector<std::string> accepted_body_types(const std::string& path) {
  if (path == "/auth/avatar") return {"image/jpeg", "image/png", "image/webp"};
  if (path == "/auth/feedback") return {"application/json", "multipart/form-data"};
  return {"application/json"};
}

// "Application/JSON; charset=utf-8" gives "application/json". A missing header gives an empty
// text, which matches no accepted type.
std::string media_type_of(const std::string& content_type) {
  return lowercase(trimmed(content_type.substr(0, content_type.find(';'))));
}

RequestGuard::RequestGuard(const Options& options)
    : base_path_(options.base_path),
      origins_(allowed_origins(options)),
      loopback_pages_(options.test_control),
      hosts_(served_host_names(options)) {}

bool RequestGuard::serves_host(const Request& req) const {
  return contains(hosts_, host_name_of(req.get_header_value("Host")));
}

bool RequestGuard::origin_allowed(const std::string& origin) const {
  // With test control on, pages from a loopback host are accepted on any port, in addition to the
  // listed origins.
  return contains(origins_, origin) || (loopback_pages_ && is_loopback_http_origin(origin));
}

bool RequestGuard::check_host(const Request& req, Response& res) const {
  if (serves_host(req)) return true;
  send_error(res, 421, "misdirected_request", "this service does not answer for that host");
  return false;
}

bool RequestGuard::check_write(const Request& req, Response& res) const {
  if (!changes_state(req.method)) return true;
  // The check applies only when the header is present; a write without an Origin goes on to the
  // body check.
  if (req.has_header("Origin") && !origin_allowed(req.get_header_value("Origin"))) {
    send_error(res, 403, "origin_forbidden", "requests from this origin are not accepted");
    return false;
  }
  if (!carries_body(req)) return true;
  std::string path = req.path;
  if (!base_path_.empty() && path.rfind(base_path_, 0) == 0) path = path.substr(base_path_.size());
  if (contains(accepted_body_types(path), media_type_of(req.get_header_value("Content-Type")))) {
    return true;
  }
  send_error(res, 415, "unsupported_media_type", "the body is not of a type this route accepts");
  return false;
}

void RequestGuard::allow_origin(const Request& req, Response& res) const {
  const std::string origin = req.get_header_value("Origin");
  if (!origin_allowed(origin)) return;
  // Repeats the one origin because browsers do not accept "*" together with credentials.
  res.set_header("Access-Control-Allow-Origin", origin);
  res.set_header("Access-Control-Allow-Credentials", "true");
  res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
  res.set_header("Access-Control-Allow-Headers",
                 "Authorization, Content-Type, Accept, x-scope, " + std::string(kCsrfHeader));
  res.set_header("Access-Control-Max-Age", "600");
  // The answer differs by origin, so a cache must not reuse it for another one.
  res.set_header("Vary", "Origin");
}

}  // namespace quoma::service
