/*
 * Decides what happens to a call from a page. dispatch compares the invoke key, asks the
 * permission authority, and passes an admitted call either to a facility handler from the registry
 * or to the native dispatch. The registry has no lock of its own, so handlers have to be in place
 * before calls arrive. origin_of_page sorts page addresses into local and remote, the distinction
 * that a call's origin carries.
 */
#include "src/framework/router.hpp"

#include <glib.h>

#include <string>

#include "quoma/build_settings.hpp"
#include "src/framework/command_args.hpp"

namespace quoma::framework {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
constexpr std::string_view kLocalHost = "localhost";

// Compares the invoke key without an early exit on the first differing byte.
bool same_key(std::string_view expected, std::string_view given) {
  if (expected.size() != given.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return diff == 0;
}

}  // namespace

void PluginRegistry::add(std::string facility, std::string command, PluginHandler handler) {
  handlers_[{std::move(facility), std::move(command)}] = std::move(handler);
}

// The pointer aims into the map: it stays valid while other handlers are added, but replacing this
// one changes what it points to.
const PluginHandler* PluginRegistry::find(std::string_view facility,
                                          std::string_view command) const {
  auto it = handlers_.find(std::pair<std::string, std::string>(facility, command));
  return it == handlers_.end() ? nullptr : &it->second;
}

config::Origin origin_of_page(std::string_view page_uri) {
  std::string text(page_uri);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  bool local = false;
  if (uri != nullptr) {
    const std::string local_scheme(build::kScheme);
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    // Either part can be null, as the host is for about:blank, so both are checked before the
    // comparison, which ignores letter case.
    local = scheme != nullptr && host != nullptr &&
            g_ascii_strcasecmp(scheme, local_scheme.c_str()) == 0 &&
            g_ascii_strcasecmp(host, kLocalHost.data()) == 0;
    g_uri_unref(uri);
  }
  return local ? config::Origin::local() : config::Origin::remote(std::move(text));
}

std::string not_found_text(std::string_view key) {
  return "Command " + std::string(key) + " not found";
}

Router::Router(std::string invoke_key, std::shared_ptr<const config::PermissionAuthority> authority,
               std::shared_ptr<PluginRegistry> plugins, NativeDispatch commands)
    : invoke_key_(std::move(invoke_key)),
      authority_(std::move(authority)),
      plugins_(std::move(plugins)),
      commands_(std::move(commands)) {}

bool Router::dispatch(Call call, const Reply& reply) {
  // A router whose own invoke key is empty drops every call, even one that brings an empty key
  // too.
  if (!call.key || invoke_key_.empty() || !same_key(invoke_key_, *call.key)) return false;
  try {
    config::CallCheck check =
        authority_->check_call(call.cmd, call.window, call.webview, call.origin);
    if (!check.admitted) {
      reply.send(Answer::failure(std::move(check.refusal)));
      return true;
    }

    std::string_view cmd = call.cmd;
    if (cmd.starts_with(kPluginPrefix)) {
      std::string_view rest = cmd.substr(kPluginPrefix.size());
      // For plugin:window|set_title, rest is window|set_title and bar is 6, giving window and
      // set_title. Without a bar there is no lookup and the call is answered as not found.
      std::size_t bar = rest.find('|');
      const PluginHandler* handler =
          bar == std::string_view::npos ? nullptr
                                        : plugins_->find(rest.substr(0, bar), rest.substr(bar + 1));
      if (handler == nullptr) {
        reply.send(Answer::failure(not_found_text(cmd)));
        return true;
      }
      // cmd and rest are views into call.cmd, so that string is copied here while the other
      // members are moved out.
      PluginCall plugin_call{std::string(cmd),
                             std::string(rest.substr(0, bar)),
                             std::string(rest.substr(bar + 1)),
                             std::move(call.payload),
                             std::move(call.window),
                             std::move(call.webview),
                             std::move(call.origin),
                             std::move(check.grants),
                             authority_};
      try {
        (*handler)(plugin_call, reply);
      } catch (...) {
        reply.send(Answer::failure("Command " + plugin_call.key + " failed"));
      }
      return true;
    }

    // A false return means that the native dispatch did not take the call, so the answer is still
    // owed.
    if (!commands_ || !commands_(call, reply)) {
      reply.send(Answer::failure(not_found_text(call.cmd)));
    }
  } catch (...) {
    // Only allocation can fail this far; the call still gets its one answer.
    reply.send(Answer::failure(not_found_text(call.cmd)));
  }
  return true;
}

}  // namespace quoma::framework
