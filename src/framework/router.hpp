#pragma once

// The host side of every page-to-host call. The bridge (which owns the WebKit message handler)
// builds a Call and a Reply and hands them to Router::dispatch on the main thread. Order: invoke
// key (a wrong or missing key drops the call: dispatch returns false and nothing answers) ->
// permission check ("Command <key> not allowed by ACL") -> a "plugin:" key goes to the
// PluginRegistry, any other to the native dispatch -> "Command <key> not found".
//
// How other parts hook in:
// - A facility operation registers one handler per command before the first call:
//     registry.add("window", "set_title", [](PluginCall& call, const Reply& reply) {
//       ArgReader args(call.command, call.payload);      // src/framework/command_args.hpp
//       std::string title = args.string("value");
//       if (!args.ok()) return reply.send(Answer::failure(args.error()));
//       ...
//       reply.send(Answer::success());                   // null
//     });
//   The handler runs on the main thread. It may answer later and from any thread (keep a copy of
//   the Reply); it must answer exactly once. A granted key without a handler answers
//   "Command <key> not found". A handler that throws is answered "Command <key> failed".
// - The program's own commands do not register here: the application builder hands in one
//   NativeDispatch for all of them.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "config/permissions/acl.hpp"
#include "src/framework/call.hpp"

namespace quoma::framework {

// What a facility handler receives.
struct PluginCall {
  std::string key;       // the full key as sent: "plugin:window|set_title"
  std::string facility;  // "window"
  std::string command;   // "set_title"
  Payload payload;
  std::string window;
  std::string webview;
  config::Origin origin;
  config::GrantList grants;  // the grants that admitted the call
  std::shared_ptr<const config::PermissionAuthority> authority;  // for scope reading
};

using PluginHandler = std::function<void(PluginCall& call, const Reply& reply)>;

class PluginRegistry {
 public:
  // Registers (or replaces) the handler of "plugin:<facility>|<command>".
  void add(std::string facility, std::string command, PluginHandler handler);
  const PluginHandler* find(std::string_view facility, std::string_view command) const;

 private:
  std::map<std::pair<std::string, std::string>, PluginHandler, std::less<>> handlers_;
};

// Classifies the page a call comes from: local for "quoma-app://localhost/...", remote with the
// full URL otherwise (also for a URL that does not parse).
config::Origin origin_of_page(std::string_view page_uri);

// "Command <key> not found".
std::string not_found_text(std::string_view key);

class Router {
 public:
  Router(std::string invoke_key, std::shared_ptr<const config::PermissionAuthority> authority,
         std::shared_ptr<PluginRegistry> plugins, NativeDispatch commands);

  // Main thread. Returns false when the call is dropped (wrong or missing invoke key): then
  // nothing runs and `reply` is never answered. Otherwise `reply` is answered exactly once, now
  // or later. Never throws.
  bool dispatch(Call call, const Reply& reply);

  PluginRegistry& plugins() { return *plugins_; }

 private:
  std::string invoke_key_;
  std::shared_ptr<const config::PermissionAuthority> authority_;
  std::shared_ptr<PluginRegistry> plugins_;
  NativeDispatch commands_;
};

}  // namespace quoma::framework
