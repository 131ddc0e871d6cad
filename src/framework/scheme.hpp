#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/embedded/serve.hpp"

namespace quoma::framework {

// The program's own origin. It keys every local database of the page: it never changes.
inline constexpr const char* kLocalScheme = "quoma-app";
inline constexpr const char* kLocalHost = "localhost";
inline constexpr const char* kLocalOrigin = "quoma-app://localhost";

// Answers one request of the web view to the local origin. Runs on the main thread.
using SchemeServer = std::function<config::ServeResponse(const config::ServeRequest& request)>;

// Registers the local scheme on `context` (served by `server`, except the page's body calls,
// src/framework/body_calls.hpp) and marks it secure and CORS-enabled. Must run before any view of
// the context loads.
void register_local_scheme(WebKitWebContext* context, SchemeServer server);

}  // namespace quoma::framework
