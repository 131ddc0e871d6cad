/*
 * Carries calls from the page's script channel to the dispatcher and their answers back.
 * install_bridge puts the scripts and the message handler on a content manager; after that
 * on_message turns each message into a Call through read_call and hands it to options.dispatch
 * with a Reply. The Reply's sink shares a PendingReply, which keeps the WebKit objects alive until
 * the answer has been returned or the last copy of the Reply is gone. The invoke key must be in
 * the options before install_bridge runs, since it is written into the page script there and
 * compared with each message afterwards.
 */
#include "src/framework/bridge.hpp"

#include <jsc/jsc.h>
#include <sys/random.h>

#include <array>
#include <cstddef>
#include <iostream>
#include <span>

#include "src/framework/page_scripts.hpp"
#include "src/framework/router.hpp"
#include "src/framework/scheme.hpp"
#include "src/util/base64.hpp"
#include "src/util/hex.hpp"

namespace quoma::framework {
namespace {

// The WebKit objects one pending answer needs. Released on the main thread whatever thread lets
// the last owner go.
class PendingReply {
 public:
  // Takes its own reference on both objects, because the handler returns to WebKit before a later
  // answer needs them.
  PendingReply(WebKitScriptMessageReply* reply, JSCValue* message)
      : reply_(webkit_script_message_reply_ref(reply)),
        message_(JSC_VALUE(g_object_ref(message))) {}
  ~PendingReply() {
    // The two pointers move to a heap pair because the callback may run after this object is gone.
    // The callback drops the references on the main thread; the destroy function frees only the
    // pair.
    auto* parts = new std::pair<WebKitScriptMessageReply*, JSCValue*>(reply_, message_);
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          auto* pair = static_cast<std::pair<WebKitScriptMessageReply*, JSCValue*>*>(p);
          webkit_script_message_reply_unref(pair->first);
          g_object_unref(pair->second);
          return G_SOURCE_REMOVE;
        },
        parts,
        [](gpointer p) {
          delete static_cast<std::pair<WebKitScriptMessageReply*, JSCValue*>*>(p);
        });
  }
  // A copy would hold the same two pointers without references of its own, and both destructors
  // would release them.
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Main thread only.
  void answer(const Answer& answer) {
    // The answer must be built in the context the message came from; this is why the message is
    // kept as well as the reply.
    JSCContext* context = jsc_value_get_context(message_);
    JSCValue* value = nullptr;
    if (const auto* text = std::get_if<std::string>(&answer.value)) {
      // Wraps the text without copying it, so the answer has to outlive the next call. Passing the
      // size keeps a text with embedded NUL characters whole.
      GBytes* bytes = g_bytes_new_static(text->data(), text->size());
      value = jsc_value_new_string_from_bytes(context, bytes);
      g_bytes_unref(bytes);
    } else {
      const auto& json = std::get<nlohmann::json>(answer.value);
      // With the replace handler, invalid UTF-8 in a string becomes the replacement character
      // instead of making dump throw.
      std::string dumped = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      value = jsc_value_new_from_json(context, dumped.c_str());
      // A null here would break the two-item array built below, so the page gets a JS null in its
      // place.
      if (value == nullptr) value = jsc_value_new_null(context);
    }
    // The array owns its items: dropping it releases both values through the free function, so
    // neither is unreferenced by hand.
    GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
    g_ptr_array_add(items, jsc_value_new_boolean(context, answer.ok));
    g_ptr_array_add(items, value);
    JSCValue* array = jsc_value_new_array_from_garray(context, items);
    g_ptr_array_unref(items);
    webkit_script_message_reply_return_value(reply_, array);
    g_object_unref(array);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCValue* message_;
};

// Lives on the heap as the signal handler's data; the closure's destroy function in install_bridge
// deletes it.
struct BridgeState {
  BridgeOptions options;
};

// Gives nullopt both for a missing property and for one that is not a string; an empty string is
// still a value. The text is read as sized bytes, so a NUL inside does not cut it short.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  if (!jsc_value_object_has_property(object, name)) return std::nullopt;
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (jsc_value_is_string(value)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // GBytes may give a null pointer for empty content, which must not reach the string
    // constructor.
    text.emplace(data ? data : "", size);
    g_bytes_unref(bytes);
  }
  g_object_unref(value);
  return text;
}

// The call one message carries, or nullopt for a message the bridge would never send.
std::optional<Call> read_call(JSCValue* message, const BridgeOptions& options) {
  if (!jsc_value_is_object(message)) return std::nullopt;
  auto key = string_property(message, "key");
  // Compared before the command and the arguments are read, so a message with a wrong key never
  // has its long argument text copied.
  if (!key || *key != options.invoke_key) return std::nullopt;
  auto cmd = string_property(message, "cmd");
  if (!cmd) return std::nullopt;

  Call call;
  call.cmd = std::move(*cmd);
  call.key = std::move(*key);
  call.window = options.window_label;
  call.webview = options.webview_label;
  // Asked again for each call, so the origin follows the page shown now and not the one shown at
  // install time. page_uri must be set on this path.
  call.origin = origin_of_page(options.page_uri());
  auto payload = payload_of_message(message);
  if (!payload) return std::nullopt;
  call.payload = std::move(*payload);
  return call;
}

// Returns TRUE only when dispatch took the call, whose answer may then come later. A refused
// message, a dropped call and an exception all end in FALSE; nothing may be thrown through
// WebKit's C code.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  try {
    const auto& options = static_cast<BridgeState*>(data)->options;
    auto call = read_call(message, options);
    if (!call) return FALSE;
    auto pending = std::make_shared<PendingReply>(reply, message);
    Reply answer([pending](Answer a) { pending->answer(a); }, options.queue);
    return options.dispatch(std::move(*call), answer) ? TRUE : FALSE;
  } catch (const std::exception& error) {
    std::cerr << "[bridge] a page call failed: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "[bridge] a page call failed\n";
  }
  return FALSE;
}

}  // namespace

// "bytes" wins when both properties are there, and bad base64 rejects the whole message instead of
// falling back to "args". A message with neither gives an empty payload, which is valid for a
// command without arguments.
std::optional<Payload> payload_of_message(JSCValue* message) {
  if (auto bytes = string_property(message, "bytes")) {
    auto decoded = util::base64_decode(*bytes);
    if (!decoded) return std::nullopt;
    Bytes raw;
    raw.data.reserve(decoded->size());
    for (std::byte b : *decoded) raw.data.push_back(static_cast<std::uint8_t>(b));
    return Payload{std::move(raw)};
  }
  if (auto args = string_property(message, "args")) return Payload{JsonText{std::move(*args)}};
  return Payload{};
}

namespace {

void add_local_top_frame_script(WebKitUserContentManager* manager, const std::string& source) {
  // The pattern covers every path of the local origin; the list ends with a null pointer, as
  // WebKit expects.
  std::string allowed = std::string(kLocalOrigin) + "/*";
  const char* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

std::string make_invoke_key() {
  std::array<std::byte, 16> raw{};
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // from where it stopped: after 10 bytes it asks for the other 6.
  std::size_t filled = 0;
  while (filled < raw.size()) {
    ssize_t n = getrandom(raw.data() + filled, raw.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    filled += static_cast<std::size_t>(n);
  }
  return util::hex_encode(raw);
}

void install_bridge(WebKitUserContentManager* manager, BridgeOptions options) {
  // Must come before the options are moved into the state below, which would leave the key empty
  // here.
  add_local_top_frame_script(manager, bridge_script(options.invoke_key));
  add_local_top_frame_script(manager, std::string(link_click_script()));
  auto* state = new BridgeState{std::move(options)};
  // Connected before the handler is registered, so no message can arrive without a listener. The
  // detail after the two colons has to equal the registered name for the signal to reach
  // on_message.
  g_signal_connect_data(
      manager, "script-message-with-reply-received::quomaIpc", G_CALLBACK(on_message), state,
      [](gpointer p, GClosure*) { delete static_cast<BridgeState*>(p); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kIpcHandlerName,
                                                                         nullptr);
}

}  // namespace quoma::framework
