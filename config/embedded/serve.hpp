#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "config/app_config.hpp"
#include "config/embedded/embedded_assets.hpp"

namespace quoma::config {

// The key a path is looked up under: components split at "/" and "\", empty and "." components
// dropped, ".." kept, joined by "/" after a leading "/". "" and "/" give "/".
std::string file_key(std::string_view path);

// The request path of a request URL: the text after `origin` up to "?" or "#", without one
// trailing "/", percent-decoded and read as UTF-8 (invalid sequences become U+FFFD), without its
// leading "/"; "index.html" when nothing is left. A URL of another origin gives "index.html".
std::string request_path_of(std::string_view url, std::string_view origin);

// The content type of a response: the body's signature unless the path ends with ".svg", else
// the path's extension ("text/html" for extensions not in the map).
std::string content_type_for(std::string_view body, std::string_view request_path);

// A file found for a request.
struct ClientFileResponse {
  std::string body;
  std::string content_type;
  std::optional<std::string> policy_header;
};

// No candidate could be read: "not found" with the request path.
struct ClientFileNotFound {
  std::string request_path;
  std::string message() const { return "not found"; }
};

// Finds the file of a request path, trying the path, the path with ".html", the path with
// "/index.html" and "index.html". An HTML file's body is read as UTF-8 (invalid sequences
// replaced) and gets the policy header composed from `policy` when that is not empty.
std::variant<ClientFileResponse, ClientFileNotFound> resolve_client_file(
    const EmbeddedAssets& assets, std::string_view policy, std::string_view request_path);

struct ServeRequest {
  std::string uri;
  std::string method;
};

// The answer to one request of the web view. `content_type` is the Content-Type header;
// `headers` holds the others.
struct ServeResponse {
  int status;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Answers one request of the web view to the program's own origin, whatever its method: 200 with
// the file, or 500 "text/plain" "not found" when not even the entry document can be read. Both
// carry Access-Control-Allow-Origin with the page's own origin.
ServeResponse serve_app_request(const AppContext& context, const ServeRequest& request);

}  // namespace quoma::config
