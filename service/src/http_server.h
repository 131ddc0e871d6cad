// The HTTP server of the service on Boost.Beast: a fixed number of I/O threads run every
// connection; handlers run on a small worker pool, so a slow handler (the database, an injected
// hang) never holds up reading and writing. Every limit is applied before the part it guards is
// read: the request line and headers by size and count, the body by the route's limit as it
// arrives (after chunked and gzip decoding too), the time before the first byte and to the end of
// the headers, the number of open connections.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "request_reader.h"
#include "router.h"

namespace quoma::service {

struct ServerLimits {
  RequestLimits request;
  std::chrono::milliseconds idle_timeout{10000};    // before a request's first byte; 408
  std::chrono::milliseconds header_timeout{10000};  // first byte to the end of headers; 408
  std::chrono::milliseconds body_timeout{30000};    // between two reads of a body; 408
  std::chrono::milliseconds write_timeout{30000};
  std::size_t max_connections = 4096;  // open at once; 503 beyond
};

struct TlsFiles {
  std::string cert;
  std::string key;
};

class HttpServer {
 public:
  // Maps an exception a handler threw to its answer.
  using ExceptionHandler = std::function<void(std::exception_ptr, Response&)>;

  HttpServer(ServerLimits limits, ExceptionHandler on_exception, std::size_t io_threads = 2,
             std::size_t workers = 4);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Loads the certificate and key; false with `error` set when they cannot be used.
  bool use_tls(const TlsFiles& files, std::string& error);
  // Listens on 127.0.0.1:`port` (0: any free port) for `router`, which must outlive the server.
  // The bound port, or -1.
  int listen(const Router& router, int port);
  // Requests from these addresses (a balancer's) are taken to come from the device that
  // X-Forwarded-For names (see forwarded_for.h); before `start`.
  void trust_proxies(std::vector<std::string> addresses);
  void start();
  void stop();

  std::size_t open_connections() const;

  struct Engine;  // the I/O context, its threads, the workers and the listening sockets

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace quoma::service
