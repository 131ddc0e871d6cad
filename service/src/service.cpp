#include "service.h"

#include <iostream>

#include "http_support.h"
#include "request_guard.h"
#include "routes.h"

namespace quoma::service {
namespace {

constexpr std::size_t kWorkerThreads = 64;  // long-lived event streams each hold one
constexpr std::size_t kApiPayloadLimit = 16 * 1024 * 1024;
constexpr const char* kHost = "127.0.0.1";

std::unique_ptr<httplib::Server> make_server(const Options& options) {
  std::unique_ptr<httplib::Server> server;
  if (options.tls_cert.empty()) {
    server = std::make_unique<httplib::Server>();
  } else {
    server =
        std::make_unique<httplib::SSLServer>(options.tls_cert.c_str(), options.tls_key.c_str());
  }
  // The library takes ownership of the queue it is handed.
  server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  // Answers go out whole at once: with Nagle's algorithm on, the last segment of an answer waits
  // for the client's delayed acknowledgement, about 40 ms on every request of a kept connection.
  server->set_tcp_nodelay(true);
  server->set_keep_alive_timeout(30);
  server->set_read_timeout(30);
  server->set_write_timeout(30);
  server->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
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
      });
  return server;
}

int bind(httplib::Server& server, int port) {
  if (port == 0) return server.bind_to_any_port(kHost);
  return server.bind_to_port(kHost, port) ? port : -1;
}

// Applies an injected fault to a matching request; true when the request is answered by it.
bool apply_fault(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
  const auto fault = state.faults.take(req.method, req.path);
  if (!fault) return false;
  if (fault->hang_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->hang_ms));
  if (fault->drop) {
    // Announces a body and then fails to provide it: the connection is cut mid-answer.
    res.set_content_provider(1, "application/json",
                             [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
    return true;
  }
  if (fault->status == 0) return false;
  send_error(res, fault->status, "injected", "injected fault");
  return true;
}

}  // namespace

Service::Service(const Options& options) : state_(std::make_unique<ServiceState>(options)) {}

Service::~Service() { stop(); }

bool Service::start() {
  const Options& options = state_->options;
  state_->secure = !options.tls_cert.empty();
  api_ = make_server(options);
  objects_ = make_server(options);
  if (!api_->is_valid() || !objects_->is_valid()) {
    error_ = "cannot set up the servers (TLS certificate or key unreadable?)";
    return false;
  }
  api_->set_payload_max_length(kApiPayloadLimit);
  objects_->set_payload_max_length(kMaxObjectBytes + 1024);

  ServiceState& state = *state_;
  const RequestGuard& guard = state.guard;
  api_->set_pre_routing_handler(
      [&state, &guard](const httplib::Request& req, httplib::Response& res) {
        if (!guard.check_host(req, res)) return httplib::Server::HandlerResponse::Handled;
        guard.allow_origin(req, res);
        if (req.method == "OPTIONS") {
          res.status = 204;
          return httplib::Server::HandlerResponse::Handled;
        }
        if (!guard.check_write(req, res) || apply_fault(state, req, res)) {
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  objects_->set_pre_routing_handler(
      [&state, &guard](const httplib::Request& req, httplib::Response& res) {
        if (!guard.check_host(req, res)) return httplib::Server::HandlerResponse::Handled;
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_header("Access-Control-Allow-Methods", "GET, PUT, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        if (req.method == "OPTIONS") {
          res.status = 204;
          return httplib::Server::HandlerResponse::Handled;
        }
        return apply_fault(state, req, res) ? httplib::Server::HandlerResponse::Handled
                                            : httplib::Server::HandlerResponse::Unhandled;
      });

  register_auth_routes(*api_, state);
  register_profile_routes(*api_, state);
  register_sync_routes(*api_, state);
  register_file_url_routes(*api_, state);
  register_usage_routes(*api_, state);
  register_notification_routes(*api_, state);
  if (options.test_control) register_test_control_routes(*api_, state);
  register_object_routes(*objects_, state);
  if (!options.static_dir.empty() && !api_->set_mount_point("/", options.static_dir)) {
    error_ = "cannot serve " + options.static_dir;
    return false;
  }

  const int api_port = bind(*api_, options.port);
  const int objects_port = bind(*objects_, options.objects_port);
  if (api_port < 0 || objects_port < 0) {
    error_ = "cannot listen on the requested ports";
    return false;
  }
  const std::string scheme = state.secure ? "https://" : "http://";
  state.url = scheme + kHost + ":" + std::to_string(api_port) + options.base_path;
  state.objects_url = scheme + kHost + ":" + std::to_string(objects_port);
  api_thread_ = std::thread([this] { api_->listen_after_bind(); });
  objects_thread_ = std::thread([this] { objects_->listen_after_bind(); });
  return true;
}

void Service::stop() {
  if (state_) state_->streams.close_all();
  if (api_) api_->stop();
  if (objects_) objects_->stop();
  if (api_thread_.joinable()) api_thread_.join();
  if (objects_thread_.joinable()) objects_thread_.join();
}

}  // namespace quoma::service
