/*
 * Puts the page's event and resource commands into the application's plugin registry. The handlers
 * read their arguments first and answer with the first failure, and only then look up the calling
 * window's web view, whose own event registry or resource table they act on. They hold the
 * application by reference, so it has to outlive their use by the registry.
 */
#include "src/framework/core_groups.hpp"

#include <cstdint>
#include <limits>

#include "src/framework/app.hpp"
#include "src/framework/command_args.hpp"

namespace quoma::framework {
namespace {

// An integer argument that must fit an unsigned 32-bit id; a value out of range sets `error`.
std::uint32_t read_u32(ArgReader& args, const PluginCall& call, std::string_view key,
                       std::string& error) {
  // A missing or mistyped key is recorded in `args`, a number that does not fit in `error`. Both
  // return 0, which is also a valid value, so the caller must check both before using the result.
  std::int64_t value = args.integer(key);
  if (!args.ok()) return 0;
  // The comparison is done in 64 bits: 4294967295 passes, while 4294967296 and -1 are refused
  // before the cast could wrap them.
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
    error = invalid_args_text(call.command, key, "out of range for u32");
    return 0;
  }
  return static_cast<std::uint32_t>(value);
}

// A call without a "payload" member, or whose arguments are not an object, yields JSON null, so
// the event is still emitted.
nlohmann::json payload_of(const ArgReader& args) {
  const nlohmann::json* object = args.object();
  if (object == nullptr) return nullptr;
  auto found = object->find("payload");
  return found == object->end() ? nlohmann::json(nullptr) : *found;
}

WebView* calling_view(App& app, const PluginCall& call) {
  Window* window = app.window(call.window);
  return window ? &window->webview() : nullptr;
}

}  // namespace

void register_event_commands(App& app) {
  PluginRegistry& plugins = app.plugins();
  plugins.add("event", "listen", [&app](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    std::string event = args.string("event");
    std::string range_error;
    std::uint32_t handler = read_u32(args, call, "handler", range_error);
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    if (!range_error.empty()) return reply.send(Answer::failure(range_error));
    WebView* view = calling_view(app, call);
    if (view == nullptr) return reply.send(Answer::failure("window not found"));
    reply.send(Answer::success(view->events().listen(event, handler)));
  });
  plugins.add("event", "unlisten", [&app](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    std::string event = args.string("event");
    std::string range_error;
    std::uint32_t event_id = read_u32(args, call, "eventId", range_error);
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    if (!range_error.empty()) return reply.send(Answer::failure(range_error));
    // Unlike listen, which has an id to hand back, a window that is gone still counts as success
    // here.
    if (WebView* view = calling_view(app, call)) view->events().unlisten(event, event_id);
    reply.send(Answer::success());
  });
  auto emit = [&app](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    std::string event = args.string("event");
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    if (WebView* view = calling_view(app, call)) view->emit(event, payload_of(args));
    reply.send(Answer::success());
  };
  plugins.add("event", "emit", emit);
  plugins.add("event", "emit_to", emit);  // one window, one web view: every target is this page
}

void register_resource_commands(App& app) {
  app.plugins().add("resources", "close", [&app](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    std::string range_error;
    std::uint32_t rid = read_u32(args, call, "rid", range_error);
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    if (!range_error.empty()) return reply.send(Answer::failure(range_error));
    WebView* view = calling_view(app, call);
    // The null test comes first so that close is not tried without a view; both cases give the
    // same text.
    if (view == nullptr || !view->resources().close(rid)) {
      return reply.send(Answer::failure(std::string(kResourceNotFound)));
    }
    reply.send(Answer::success());
  });
}

}  // namespace quoma::framework
