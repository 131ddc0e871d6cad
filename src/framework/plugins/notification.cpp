/*
 * Answers the page's notification calls and ties the toast scheduler to the app. The permission
 * operations are computed from the notifier's presence at the moment of the call, while notify
 * checks its options and shows a toast through the scheduler. Initialisation registers these
 * operations, then points the scheduler's callbacks at the app: a clicked toast runs the
 * second-start handler, and completions and unshown reminders become page events. The scheduler is
 * started last, from an idle callback, so its handlers are in place before it delivers anything.
 */
#include "src/framework/plugins/notification.hpp"

#include <glib.h>

#include <iostream>

#include "src/framework/command_args.hpp"
#include "src/framework/plugins/facilities.hpp"

namespace quoma::framework {
namespace {

// The GLib string is freed when the function returns, after its text has been copied into the
// result.
std::string current_directory() {
  g_autofree gchar* dir = g_get_current_dir();
  return dir != nullptr ? std::string(dir) : std::string();
}

// An empty command line gives an empty path, since front() on an empty list would be undefined.
std::string program_path() {
  const auto args = process_command_line();
  return args.empty() ? std::string() : args.front();
}

}  // namespace

std::string_view permission_text(platform::ServerPresence presence) {
  return presence == platform::ServerPresence::present ? "granted" : "denied";
}

void register_notification_commands(PluginRegistry& plugins, platform::Notifier& notifier,
                                    ToastDelivery& scheduler) {
  // The operations hold the notifier and the scheduler by reference, so both must outlive the
  // registered commands.
  plugins.add(
      "notification", "is_permission_granted", [&notifier](PluginCall&, const Reply& reply) {
        reply.send(Answer::success(notifier.presence() == platform::ServerPresence::present));
      });
  // One handler serves both names below: requesting permission prompts nobody and only reports the
  // current state.
  auto state = [&notifier](PluginCall&, const Reply& reply) {
    reply.send(Answer::success(std::string(permission_text(notifier.presence()))));
  };
  plugins.add("notification", "request_permission", state);
  plugins.add("notification", "permission_state", state);
  plugins.add("notification", "check_permissions", [&notifier](PluginCall&, const Reply& reply) {
    reply.send(Answer::success(nlohmann::json{{"display", permission_text(notifier.presence())}}));
  });
  plugins.add("notification", "notify", [&scheduler](PluginCall& call, const Reply& reply) {
    ArgReader args(call.command, call.payload);
    const nlohmann::json* root = args.object();
    const nlohmann::json* options = nullptr;
    // Indexing a const JSON object with a missing key is undefined, so the key is looked for
    // first.
    if (root != nullptr && root->contains("options")) options = &(*root)["options"];
    if (options == nullptr || !options->is_object()) {
      return reply.send(
          Answer::failure(invalid_args_text(call.command, "options", "expected an object")));
    }
    const auto title = options->find("title");
    const auto body = options->find("body");
    // The title must be a string, but the body may be absent or null: {"title":"Hi","body":null}
    // passes with an empty body, while "body":5 is rejected.
    if (title == options->end() || !title->is_string() ||
        (body != options->end() && !body->is_null() && !body->is_string())) {
      return reply.send(
          Answer::failure(invalid_args_text(call.command, "options", "expected a title text")));
    }
    const std::string body_text =
        body != options->end() && body->is_string() ? body->get<std::string>() : "";
    if (!scheduler.show_now(title->get<std::string>(), body_text)) {
      return reply.send(Answer::failure("the notification could not be shown"));
    }
    reply.send(Answer::success());
  });
}

NotificationFacility::NotificationFacility(platform::Notifier& notifier, ToastDelivery& scheduler,
                                           SecondStartHandler on_launch)
    : notifier_(notifier), scheduler_(scheduler), on_launch_(std::move(on_launch)) {}

Status NotificationFacility::init(App& app) {
  register_notification_commands(app.plugins(), notifier_, scheduler_);
  ForegroundApp* foreground = app.state<ForegroundApp>();
  if (foreground != nullptr && on_launch_) {
    // The argument list has the shape of a real second start, program path first and the launch
    // text after it, so the same handler can take both. The handler is copied, but the foreground
    // state is held by pointer and must outlive the scheduler's use of it.
    scheduler_.set_launch_handler([foreground, handler = on_launch_](const std::string& launch) {
      handler(*foreground, {program_path(), launch}, current_directory());
    });
  }
  scheduler_.set_completion_handler(
      [&app] { app.emit(kReminderCompletionsEvent, nlohmann::json(nullptr)); });
  scheduler_.set_unshown_handler([&app](const ToastDelivery::Unshown& unshown) {
    app.emit(kReminderUnshownEvent, {{"id", unshown.id},
                                     {"title", unshown.title},
                                     {"atMs", unshown.at_ms},
                                     {"target", unshown.target}});
  });
  // The setup step runs first, at a higher priority, in the loop's first iteration.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        // An exception must not unwind through GLib's C frames, so a failed start is logged and
        // the program goes on without it.
        try {
          static_cast<ToastDelivery*>(data)->start();
        } catch (...) {
          std::cerr << "[reminders] the reminder toasts could not start\n";
        }
        // Removes the idle source after its first run, so start() is called once for each init.
        return G_SOURCE_REMOVE;
      },
      &scheduler_, nullptr);
  return std::nullopt;
}

}  // namespace quoma::framework
