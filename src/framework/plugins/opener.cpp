/*
 * Opens URLs through the desktop launcher once the permission check has admitted them. The page's
 * command and the app's external opener both go through config::check_open_url before they reach
 * the launcher. They differ in how they report: the command answers the page with the reason,
 * while a navigation has no reply, so a refusal is dropped silently and a launcher failure goes to
 * stderr.
 */
#include "src/framework/plugins/opener.hpp"

#include <iostream>

#include "src/framework/command_args.hpp"

namespace quoma::framework {

void register_opener_commands(PluginRegistry& plugins,
                              std::shared_ptr<platform::Launcher> launcher) {
  plugins.add("opener", "open_url", [launcher](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    std::string url = args.string("url");
    std::optional<std::string> with = args.optional_string("with");
    // Both arguments are read before this single check, so a bad value in either one is answered
    // here.
    if (!args.ok()) return reply.send(Answer::failure(args.error()));
    if (!call.authority) return reply.send(Answer::failure("Not allowed to open url " + url));
    // A returned value is the reason for refusal; an empty result means the URL is admitted.
    if (auto refusal = config::check_open_url(*call.authority, call.grants, url, with)) {
      return reply.send(Answer::failure(*refusal));
    }
    if (auto failure = launcher->open_uri(url)) {
      return reply.send(Answer::failure("Failed to open url " + url + ": " + *failure));
    }
    reply.send(Answer::success());
  });
}

OpenerFacility::OpenerFacility(std::shared_ptr<platform::Launcher> launcher)
    : launcher_(std::move(launcher)) {}

Status OpenerFacility::init(App& app) {
  register_opener_commands(app.plugins(), launcher_);
  auto authority = app.settings().authority;
  // The callback captures its own authority and launcher instead of this facility, so it does not
  // rely on the facility's lifetime.
  app.set_external_opener([authority, launcher = launcher_](const std::string& url) {
    // A navigation the page started: only the opener's global scope applies.
    if (!authority || config::check_open_url(*authority, {}, url, std::nullopt)) return;
    if (auto failure = launcher->open_uri(url)) std::cerr << "[opener] " << *failure << '\n';
  });
  return std::nullopt;
}

}  // namespace quoma::framework
