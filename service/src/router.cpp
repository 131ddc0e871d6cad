/*
 * Keeps the routes in the order they were added and gives each request to the first one whose
 * method and whole path match. `dispatch` tries the pre-routing check, then the routes, then the
 * mounted folder, and answers 404 when none of them takes the request. `find` also writes the
 * pattern's captures into the request, where handlers read them. `dispatch` applies neither the
 * body limit nor the header check of a route; both are carried by the route `find` returns.
 */
#include "router.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace quoma::service {
namespace {

// Only the last extension counts, and its case matters: "app.js.map" is JSON, while "logo.PNG"
// falls back to the octet stream.
std::string content_type_of(const std::filesystem::path& file) {
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},        {".webp", "image/webp"},
      {".woff2", "font/woff2"},      {".ico", "image/x-icon"},      {".txt", "text/plain"},
      {".wasm", "application/wasm"}, {".map", "application/json"}};
  const auto it = kTypes.find(file.extension().string());
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

}  // namespace

// The pattern is compiled once, here, so a malformed one throws at registration and not during a
// request.
void Router::add(std::string method, const std::string& pattern, Handler handler,
                 std::size_t max_body, HeaderCheck header_check) {
  routes_.push_back(Route{std::move(method), std::regex(pattern), std::move(handler), max_body,
                          std::move(header_check)});
}

void Router::Get(const std::string& pattern, Handler handler) {
  add("GET", pattern, std::move(handler), 0, {});
}
void Router::Post(const std::string& pattern, Handler handler, std::size_t max_body) {
  add("POST", pattern, std::move(handler), max_body, {});
}
void Router::Put(const std::string& pattern, Handler handler, std::size_t max_body,
                 HeaderCheck header_check) {
  add("PUT", pattern, std::move(handler), max_body, std::move(header_check));
}
void Router::Patch(const std::string& pattern, Handler handler, std::size_t max_body) {
  add("PATCH", pattern, std::move(handler), max_body, {});
}
void Router::Delete(const std::string& pattern, Handler handler) {
  add("DELETE", pattern, std::move(handler), kDefaultMaxBody, {});
}

// Stores the folder with links resolved, because `serve_file` compares resolved paths against it
// as text. On failure an earlier mount stays in place.
bool Router::set_mount_point(const std::string& dir) {
  std::error_code error;
  const auto canonical = std::filesystem::canonical(dir, error);
  if (error || !std::filesystem::is_directory(canonical)) return false;
  mount_dir_ = canonical.string();
  return true;
}

const Router::Route* Router::find(Request& req) const {
  for (const Route& route : routes_) {
    if (route.method != req.method) continue;
    std::smatch match;
    if (!std::regex_match(req.path, match, route.pattern)) continue;
    // Entry 0 is the whole path and the captures start at 1; a group that took no part gives an
    // empty string.
    req.matches.clear();
    for (const auto& group : match) req.matches.push_back(group.str());
    return &route;
  }
  return nullptr;
}

void Router::dispatch(Request& req, Response& res) const {
  if (pre_routing_ && pre_routing_(req, res)) return;
  if (const Route* route = find(req)) {
    // Set before the handler runs, so a handler that sets no status answers 200.
    res.status = 200;
    route->handler(req, res);
    return;
  }
  if (!serve_file(req, res)) res.status = 404;
}

bool Router::serve_file(const Request& req, Response& res) const {
  if (mount_dir_.empty() || (req.method != "GET" && req.method != "HEAD")) return false;
  std::string relative = req.path;
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  std::error_code error;
  // The file must resolve inside the mounted folder, whatever ".." or links the path holds.
  const auto file = std::filesystem::weakly_canonical(
      std::filesystem::path(mount_dir_) / std::filesystem::path(relative).relative_path(), error);
  if (error) return false;
  // A bare prefix test is not enough: with "/srv/www" mounted, "/srv/www2/a" shares the prefix,
  // and the check for a following '/' turns it away.
  const std::string text = file.string();
  if (text.compare(0, mount_dir_.size(), mount_dir_) != 0 ||
      (text.size() > mount_dir_.size() && text[mount_dir_.size()] != '/') ||
      !std::filesystem::is_regular_file(file, error)) {
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  res.status = 200;
  res.set_content(std::string(std::istreambuf_iterator<char>(in), {}), content_type_of(file));
  return true;
}

}  // namespace quoma::service
