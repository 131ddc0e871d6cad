/*
 * Sets up the service and runs it: one server listens on two ports, one router for the API and one
 * for stored objects. Requests pass a header guard, then the fault hook, then the routes, and
 * exceptions that escape a handler end in answer_exception. start() prepares TLS, guards and
 * routes before it opens the ports, and fills in the public URLs before it begins serving. A
 * failed step returns false and leaves its reason in error_.
 */
#include "service.h"

#include <iostream>
#include <thread>

#include "http_support.h"
#include "request_guard.h"
#include "routes.h"

namespace quoma::service {
namespace {

constexpr const char* kHost = "127.0.0.1";

ServerLimits limits_of(const Options& options) {
  ServerLimits limits;
  limits.max_connections = options.max_connections;
  limits.idle_timeout = std::chrono::milliseconds(options.idle_timeout_ms);
  limits.header_timeout = std::chrono::milliseconds(options.header_timeout_ms);
  limits.body_timeout = std::chrono::milliseconds(options.body_timeout_ms);
  return limits;
}

// Rethrows the exception to sort it by type. Only the text of InvalidMember goes to the client, as
// a 400; the others are written to stderr and answered with a fixed 500, which keeps internal
// details out of the response.
void answer_exception(std::exception_ptr error, Response& res) {
  try {
    std::rethrow_exception(error);
  } catch (const InvalidMember& e) {
    send_error(res, 400, "invalid_request", e.what());
    return;
  } catch (const std::exception& e) {
    std::cerr << "request failed: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "request failed" << std::endl;
  }
  send_error(res, 500, "internal", "the service failed to answer");
}

// Applies an injected fault to a matching request; true when the request is answered by it.
bool apply_fault(ServiceState& state, const Request& req, Response& res) {
  const auto fault = state.faults.take(req.method, req.path);
  if (!fault) return false;
  // The wait applies to whatever follows: a fault with hang_ms 500, no drop and status 0 delays
  // the request by half a second, after which it is handled normally.
  if (fault->hang_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->hang_ms));
  // Drop wins over a status: the response is prepared as a 200 in JSON and marked to be dropped.
  if (fault->drop) {
    res.status = 200;
    res.set_header("Content-Type", "application/json");
    res.drop = true;
    return true;
  }
  if (fault->status == 0) return false;
  send_error(res, fault->status, "injected", "injected fault");
  return true;
}

}  // namespace

Service::Service(const Options& options)
    : state_(std::make_unique<ServiceState>(options)),
      server_(std::make_unique<HttpServer>(limits_of(options), answer_exception)) {}

Service::~Service() { stop(); }

bool Service::start() {
  const Options& options = state_->options;
  state_->secure = !options.tls_cert.empty();
  if (state_->secure && !server_->use_tls({options.tls_cert, options.tls_key}, error_)) {
    error_ = "cannot set up the servers (TLS certificate or key unreadable?): " + error_;
    return false;
  }

  server_->trust_proxies(options.trusted_proxies);
  ServiceState& state = *state_;
  const RequestGuard& guard = state.guard;
  // Returning true means the request is already answered. The origin headers are set before the
  // OPTIONS answer so that a preflight carries them, and check_write comes last, so preflights do
  // not go through it.
  api_.set_header_guard([&guard](const Request& req, Response& res) {
    if (!guard.check_host(req, res)) return true;
    guard.allow_origin(req, res);
    if (req.method == "OPTIONS") {
      res.status = 204;
      return true;
    }
    return !guard.check_write(req, res);
  });
  api_.set_pre_routing(
      [&state](const Request& req, Response& res) { return apply_fault(state, req, res); });
  objects_.set_header_guard([&guard](const Request& req, Response& res) {
    if (!guard.check_host(req, res)) return true;
    // Pages of any origin may use object URLs; the headers are set before the OPTIONS branch so
    // that its 204 has them too.
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Access-Control-Allow-Methods", "GET, PUT, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Content-Type");
    if (req.method == "OPTIONS") {
      res.status = 204;
      return true;
    }
    return false;
  });
  objects_.set_pre_routing(
      [&state](const Request& req, Response& res) { return apply_fault(state, req, res); });

  register_auth_routes(api_, state);
  register_profile_routes(api_, state);
  register_sync_routes(api_, state);
  register_file_url_routes(api_, state);
  register_usage_routes(api_, state);
  register_notification_routes(api_, state);
  register_workspace_routes(api_, state);
  register_api_key_routes(api_, state);
  register_mcp_routes(api_, state);
  if (options.test_control) register_test_control_routes(api_, state);
  register_object_routes(objects_, state);
  if (!options.static_dir.empty() && !api_.set_mount_point(options.static_dir)) {
    error_ = "cannot serve " + options.static_dir;
    return false;
  }

  // The URLs below use the ports listen returned, not the requested ones, which may differ; a
  // negative value means failure.
  const int api_port = server_->listen(api_, options.port);
  const int objects_port = server_->listen(objects_, options.objects_port);
  if (api_port < 0 || objects_port < 0) {
    error_ = "cannot listen on the requested ports";
    return false;
  }
  const std::string scheme = state.secure ? "https://" : "http://";
  url_ = scheme + kHost + ":" + std::to_string(api_port) + options.base_path;
  objects_url_ = scheme + kHost + ":" + std::to_string(objects_port);
  // A public origin replaces scheme, host and port, but the base path is still appended. Object
  // URLs have no base path.
  state.url = options.public_origin.empty() ? url_ : options.public_origin + options.base_path;
  state.objects_url =
      options.public_objects_origin.empty() ? objects_url_ : options.public_objects_origin;
  // Comes last, so handlers find the final URLs in state.
  server_->start();
  return true;
}

// Streams are closed before the server is stopped, so that open ones do not hold it up. The
// destructor calls this again after an explicit stop, so each step must bear repeating.
void Service::stop() {
  if (state_) state_->streams.close_all();
  if (server_) server_->stop();
}

}  // namespace quoma::service
