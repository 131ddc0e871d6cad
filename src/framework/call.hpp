#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/permissions/acl.hpp"
#include "src/platform/main_queue.hpp"

namespace quoma::framework {

// The arguments of a call as they came over the channel: JSON text (not yet parsed), raw bytes,
// JSON text with one argument's text apart, or nothing.
struct JsonText {
  std::string text;
};
struct Bytes {
  std::vector<std::uint8_t> data;
};
// The bytes of an argument whose text is their standard base64.
struct Base64Bytes {
  std::vector<std::byte> data;
};
// One argument that travelled apart from the others (a request body): its text, or the bytes that
// text stands for. Read once, by whichever thread decodes the arguments.
using BodyContent = std::variant<std::string, Base64Bytes>;
class BodySource {
 public:
  virtual ~BodySource() = default;
  // The whole content; nullopt when it could not be read.
  virtual std::optional<BodyContent> read() = 0;
};
// JSON text of the arguments but `body_key`, whose content comes from `body`.
struct JsonWithBody {
  std::string text;
  std::string body_key;
  std::shared_ptr<BodySource> body;
};
using Payload = std::variant<std::monostate, JsonText, Bytes, JsonWithBody>;

// One page-to-host call.
struct Call {
  std::string cmd;  // the command key as sent: "credential_get", "plugin:window|set_title"
  Payload payload;
  std::string window;   // label of the calling window
  std::string webview;  // label of the calling web view
  config::Origin origin;
  std::optional<std::string> key;  // the invoke key the page sent, if any
};

// The one answer to a call. Success carries a JSON value, or a text that is handed to the page as
// a JS string without a JSON round trip (large base64 bodies). A failure always carries one
// string: a framework rejection text or an error code.
struct Answer {
  bool ok = true;
  std::variant<nlohmann::json, std::string> value;

  static Answer success(nlohmann::json value = nullptr) { return {true, std::move(value)}; }
  static Answer success_text(std::string text) { return {true, std::move(text)}; }
  static Answer failure(std::string reason) { return {false, std::move(reason)}; }

  // The value as JSON (a text answer becomes a JSON string).
  nlohmann::json as_json() const;
};

// Answers one call, exactly once: the first send() wins and later ones are ignored. Copies share
// the one answer. send() may be called from any thread; the sink always runs on the main thread
// (at once when send() is called there, else through the main queue). When the last copy goes
// away unanswered, the fallback answer, if one was set, is sent.
class Reply {
 public:
  using Sink = std::function<void(Answer)>;

  Reply(Sink sink, std::shared_ptr<platform::MainQueue> queue);

  void send(Answer answer) const;
  bool sent() const;

  // The answer sent if nobody else answers (a task dropped at shutdown, a body that lost it).
  void set_fallback(Answer answer) const;

  platform::MainQueue& queue() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The program's own (non-"plugin:") commands, handed in by whoever builds the application. Handles
// `call` and reports true, answering through `reply` exactly once (now or later); reports false,
// leaving the answer to the caller, for a name it does not know.
using NativeDispatch = std::function<bool(Call& call, const Reply& reply)>;

}  // namespace quoma::framework
