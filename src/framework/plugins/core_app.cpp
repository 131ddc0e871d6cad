/*
 * Answers the page's questions about the program with values fixed when the commands are
 * registered.
 */
#include "src/framework/plugins/core_app.hpp"

namespace quoma::framework {
namespace {

void answer_with(PluginRegistry& plugins, const char* command, nlohmann::json value) {
  // The handler owns its value, so it does not depend on the identity object after registration
  // and gives the same answer on repeated calls.
  plugins.add("app", command, [value = std::move(value)](PluginCall&, const Reply& reply) {
    reply.send(Answer::success(value));
  });
}

}  // namespace

void register_app_commands(PluginRegistry& plugins, const AppIdentity& identity) {
  answer_with(plugins, "version", identity.version);
  answer_with(plugins, "name", identity.name);
  answer_with(plugins, "identifier", identity.identifier);
  answer_with(plugins, "bundle_type", nullptr);
  answer_with(plugins, "supports_multiple_windows", true);
  answer_with(plugins, "framework_version", identity.version);
}

}  // namespace quoma::framework
