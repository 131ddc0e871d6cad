#include "src/framework/body_calls.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "src/framework/call_order.hpp"
#include "src/framework/router.hpp"
#include "src/platform/glib_ptr.hpp"
#include "src/util/owned.hpp"
#include "src/util/percent.hpp"

namespace quoma::framework {
namespace {

constexpr const char* kCallsKey = "quoma-body-calls";
// The most a body reserves up front from its announced length; a longer body grows as it comes.
constexpr gsize kMaxReserve = 64 * 1024 * 1024;
constexpr gsize kReadStep = 1024 * 1024;

// Lets the last owner go on the main thread, whichever thread drops it: WebKit's objects are
// not released elsewhere.
void unref_on_main(gpointer object) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        g_object_unref(p);
        return G_SOURCE_REMOVE;
      },
      object, nullptr);
}

template <class T>
using MainThreadRef = util::Owned<T, unref_on_main>;

// How the body stands for its argument's text.
enum class BodyForm {
  text,    // the text itself, UTF-8
  base64,  // bytes; the text is their standard base64
};

// The request body, read once by the thread that decodes the arguments.
class RequestBody final : public BodySource {
 public:
  // `stream` is null for an empty body.
  RequestBody(GInputStream* stream, gsize announced, BodyForm form)
      : stream_(stream != nullptr ? G_INPUT_STREAM(g_object_ref(stream)) : nullptr),
        announced_(announced),
        form_(form) {}

  std::optional<BodyContent> read() override {
    if (form_ == BodyForm::text) {
      auto text = read_all<std::string>();
      if (!text) return std::nullopt;
      return BodyContent(std::move(*text));
    }
    auto bytes = read_all<std::vector<std::byte>>();
    if (!bytes) return std::nullopt;
    return BodyContent(Base64Bytes{std::move(*bytes)});
  }

 private:
  // The whole stream: a body of the announced length is read into a buffer of that size, with
  // one more read to see its end.
  template <class Buffer>
  std::optional<Buffer> read_all() {
    Buffer content;
    if (!stream_) return content;
    gsize filled = 0;
    content.resize(std::min(announced_, kMaxReserve) + 1);
    for (;;) {
      if (filled == content.size()) content.resize(filled + kReadStep);
      GError* error = nullptr;
      const gssize got = g_input_stream_read(stream_.get(), content.data() + filled,
                                             content.size() - filled, nullptr, &error);
      const platform::ErrorPtr failure(error);
      if (got < 0) return std::nullopt;
      if (got == 0) break;
      filled += static_cast<gsize>(got);
    }
    content.resize(filled);
    return content;
  }

  MainThreadRef<GInputStream> stream_;
  gsize announced_;
  BodyForm form_;
};

// One request waiting for its call's answer. Finished on the main thread; a request whose call
// was never answered fails when the last owner lets it go.
class PendingRequest {
 public:
  explicit PendingRequest(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~PendingRequest() {
    if (finished_) return;
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          fail(WEBKIT_URI_SCHEME_REQUEST(p));
          return G_SOURCE_REMOVE;
        },
        request_.release(), g_object_unref);
  }
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  // Main thread.
  void answer(const Answer& answer) {
    finished_ = true;
    const std::string text = nlohmann::json::array({answer.ok, answer.as_json()})
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const platform::BytesPtr bytes(g_bytes_new(text.data(), text.size()));
    const platform::ObjectPtr<GInputStream> stream(
        g_memory_input_stream_new_from_bytes(bytes.get()));
    const platform::ObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(text.size())));
    webkit_uri_scheme_response_set_content_type(response.get(), "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/json");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request_.get(), response.get());
  }

  static void fail(WebKitURISchemeRequest* request) {
    const platform::ErrorPtr error(
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not admitted"));
    webkit_uri_scheme_request_finish_error(request, error.get());
  }

 private:
  MainThreadRef<WebKitURISchemeRequest> request_;
  bool finished_ = false;
};

std::optional<std::string> header(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// What a view keeps for its body calls, as long as it lives.
struct ViewCalls {
  BridgeOptions options;
  CallOrder order;
};

std::optional<BodyForm> body_form(const std::optional<std::string>& name) {
  if (!name) return BodyForm::text;
  if (*name == "base64") return BodyForm::base64;
  return std::nullopt;
}

// The call a request carries, or nullopt for one the bridge script would never send.
std::optional<Call> read_call(WebKitURISchemeRequest* request, WebKitWebView* view,
                              const BridgeOptions& options) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  auto key = header(headers, "Quoma-Key");
  auto command = header(headers, "Quoma-Command");
  auto args = header(headers, "Quoma-Args");
  auto body_key = header(headers, "Quoma-Body-Arg");
  if (!key || !command || !args || !body_key) return std::nullopt;
  const auto form = body_form(header(headers, "Quoma-Body-Form"));
  if (!form) return std::nullopt;
  // WebKit gives no stream for an empty body: the empty text.
  const platform::ObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  const goffset announced = soup_message_headers_get_content_length(headers);
  auto body = std::make_shared<RequestBody>(
      stream.get(), announced > 0 ? static_cast<gsize>(announced) : 0, *form);

  Call call;
  call.cmd = util::percent_decode(*command);
  call.key = std::move(key);
  call.window = options.window_label;
  call.webview = options.webview_label;
  const char* page = webkit_web_view_get_uri(view);
  call.origin = origin_of_page(page != nullptr ? page : "");
  call.payload =
      JsonWithBody{util::percent_decode(*args), util::percent_decode(*body_key), std::move(body)};
  return call;
}

// Runs `work`, logging what it throws instead of letting it past the engine's callback. A held
// call runs while another request is taken: a failure of its own stops no other call.
template <class Work>
void logging_failures(Work&& work) {
  try {
    std::forward<Work>(work)();
  } catch (const std::exception& error) {
    std::cerr << "[bridge] a page call failed: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "[bridge] a page call failed\n";
  }
}

std::optional<CallPlace> place_of(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const auto page = header(headers, "Quoma-Page");
  const auto sequence = header(headers, "Quoma-Sequence");
  if (!page || !sequence) return std::nullopt;
  return call_place(*page, *sequence);
}

}  // namespace

void accept_body_calls(WebKitWebView* view, const BridgeOptions& options) {
  // The origin is read from the view itself when a request comes.
  auto* kept = new ViewCalls{options, {}};
  kept->options.page_uri = nullptr;
  g_object_set_data_full(G_OBJECT(view), kCallsKey, kept,
                         [](gpointer p) { delete static_cast<ViewCalls*>(p); });
}

bool take_body_call(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (method == nullptr || path == nullptr || g_strcmp0(method, "POST") != 0 ||
      std::string_view(path) != kBodyCallPath) {
    return false;
  }
  auto pending = std::make_shared<PendingRequest>(request);
  logging_failures([&] {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    auto* calls = view != nullptr
                      ? static_cast<ViewCalls*>(g_object_get_data(G_OBJECT(view), kCallsKey))
                      : nullptr;
    if (calls == nullptr) return;
    auto call = read_call(request, view, calls->options);
    const auto place = place_of(request);
    if (!call || !place) return;
    const BridgeOptions& options = calls->options;
    Reply reply([pending](Answer answer) { pending->answer(answer); }, options.queue);
    // Held behind an earlier call of the page until that one has come; a call that cannot
    // take its place is dropped, and its request fails.
    calls->order.arrive(place->page, place->number,
                        [&options, call = std::move(*call), reply]() mutable {
                          logging_failures([&] { options.dispatch(std::move(call), reply); });
                        });
  });
  return true;
}

}  // namespace quoma::framework
