#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "src/framework/call.hpp"
#include "src/platform/main_queue.hpp"

namespace quoma::framework {

// A fresh 128-bit random key as 32 lower-case hex characters (getrandom).
std::string make_invoke_key();

// Where the page's calls go: false drops the call unanswered (see Router::dispatch).
using CallDispatch = std::function<bool(Call call, const Reply& reply)>;

struct BridgeOptions {
  std::string invoke_key;
  std::string window_label = "main";
  std::string webview_label = "main";
  CallDispatch dispatch;
  std::shared_ptr<platform::MainQueue> queue;
  // The URI of the page the view shows now; decides the call's origin.
  std::function<std::string()> page_uri;
};

// The arguments one page message carries: raw bytes ("bytes", base64 text), JSON text ("args"),
// or nothing. nullopt for a message the bridge script would never send. Main thread only: the
// text is copied out of the JavaScriptCore value, which costs about 10 ns a character.
std::optional<Payload> payload_of_message(JSCValue* message);

// Adds the bridge and link-click scripts (local top frame only) and the reply handler of the
// channel to `manager`. The handler builds one Call per well-formed message, hands it to
// `dispatch` and sends the answer back as [true, value] or [false, reason].
void install_bridge(WebKitUserContentManager* manager, BridgeOptions options);

}  // namespace quoma::framework
