// The routes of one port: method and path pattern to handler, with the largest body each takes
// and an optional check that runs on the headers alone, before any of the body is read.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "http_message.h"

namespace quoma::service {

inline constexpr std::size_t kDefaultMaxBody = 64 * 1024;

class Router {
 public:
  using Handler = std::function<void(const Request&, Response&)>;
  // Runs before the body is read; answers and returns false to refuse the request.
  using HeaderCheck = std::function<bool(const Request&, Response&)>;

  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
    std::size_t max_body = kDefaultMaxBody;
    HeaderCheck header_check;
  };

  void Get(const std::string& pattern, Handler handler);
  void Post(const std::string& pattern, Handler handler, std::size_t max_body = kDefaultMaxBody);
  void Put(const std::string& pattern, Handler handler, std::size_t max_body = kDefaultMaxBody,
           HeaderCheck header_check = {});
  void Patch(const std::string& pattern, Handler handler, std::size_t max_body = kDefaultMaxBody);
  void Delete(const std::string& pattern, Handler handler);

  // Answers and returns true to end a request.
  using Check = std::function<bool(const Request&, Response&)>;
  // Runs on the headers of every request, before its body is read; it must not block.
  void set_header_guard(Check check) { header_guard_ = std::move(check); }
  // Runs before routing on every request with its body, where handlers run.
  void set_pre_routing(Check check) { pre_routing_ = std::move(check); }
  // The header guard's verdict: true when it answered `res`.
  bool guard_headers(const Request& req, Response& res) const {
    return header_guard_ && header_guard_(req, res);
  }
  // Serves the files of `dir` for GET requests no route takes.
  bool set_mount_point(const std::string& dir);

  // The route of a request, its `matches` filled in; nothing when no route takes it.
  const Route* find(Request& req) const;
  // Answers a request whose body has been read.
  void dispatch(Request& req, Response& res) const;

 private:
  void add(std::string method, const std::string& pattern, Handler handler, std::size_t max_body,
           HeaderCheck header_check);
  bool serve_file(const Request& req, Response& res) const;

  std::vector<Route> routes_;
  Check header_guard_;
  Check pre_routing_;
  std::string mount_dir_;
};

}  // namespace quoma::service
