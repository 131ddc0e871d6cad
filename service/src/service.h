// One running service: the API server and the objects server, both on loopback.
#pragma once

#include <memory>
#include <string>

#include "http_server.h"
#include "options.h"
#include "router.h"
#include "service_state.h"

namespace quoma::service {

class Service {
 public:
  explicit Service(const Options& options);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Binds both ports and starts serving; false with `error()` set when that fails.
  bool start();
  void stop();

  // Where this instance listens: the API (with its base path) and the objects server.
  const std::string& url() const { return url_; }
  const std::string& objects_url() const { return objects_url_; }
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<ServiceState> state_;
  Router api_;
  Router objects_;
  std::unique_ptr<HttpServer> server_;
  std::string url_;
  std::string objects_url_;
  std::string error_;
};

}  // namespace quoma::service
