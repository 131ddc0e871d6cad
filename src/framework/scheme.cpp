/*
 * Serves the program's own scheme to the web view from memory. register_local_scheme stores the
 * server callback with the context; on_scheme_request first offers a request to the body-call
 * handling, and what that leaves goes through serve_safely and becomes a WebKit response. A
 * request has to be finished on each path, so exceptions turn into a 500 answer or a request error
 * instead of reaching WebKit's C code.
 */
#include "src/framework/scheme.hpp"

#include <libsoup/soup.h>

#include <iostream>
#include <memory>

#include "src/framework/body_calls.hpp"

namespace quoma::framework {
namespace {

struct SchemeState {
  SchemeServer server;
};

config::ServeResponse serve_safely(const SchemeState& state, const std::string& uri,
                                   const std::string& method) {
  try {
    return state.server(config::ServeRequest{uri, method});
  } catch (const std::exception& error) {
    std::cerr << "[scheme] serving " << uri << " failed: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "[scheme] serving " << uri << " failed\n";
  }
  // The page still gets a response whose status it can test, and the allow-origin header lets the
  // local origin read it.
  config::ServeResponse failure;
  failure.status = 500;
  failure.content_type = "text/plain";
  failure.headers.emplace_back("Access-Control-Allow-Origin", kLocalOrigin);
  failure.body = "not found";
  return failure;
}

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& state = *static_cast<const SchemeState*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  config::ServeResponse answer = serve_safely(state, uri ? uri : "", method ? method : "GET");

  // The body moves to the heap because WebKit reads the stream after this function has returned.
  // The GBytes owns the string and deletes it with its last reference, so the bytes are not copied
  // again.
  auto* moved = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      moved->data(), moved->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, moved);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Also as a header, so that the page's fetch() sees the type the way a server would send it.
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The response keeps its own reference to the stream, and the stream to the bytes, so dropping
  // these three leaves the body alive until it is read.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  try {
    if (take_body_call(request)) return;
    answer_request(request, data);
  } catch (...) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "serving failed");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, SchemeServer server) {
  auto* state = new SchemeState{std::move(server)};
  // The context owns the state from here on and deletes it through the last argument; whatever the
  // server captures must stay valid until then.
  webkit_web_context_register_uri_scheme(context, kLocalScheme, on_scheme_request, state,
                                         [](gpointer p) { delete static_cast<SchemeState*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kLocalScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalScheme);
}

}  // namespace quoma::framework
