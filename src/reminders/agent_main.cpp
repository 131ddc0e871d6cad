#include "src/reminders/agent_main.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <unistd.h>

#include <iostream>

#include "quoma/build_settings.hpp"
#include "src/framework/plugins/single_instance.hpp"
#include "src/platform/detached_start.hpp"
#include "src/reminders/closed_reminders.hpp"
#include "src/reminders/reminder_agent.hpp"
#include "src/reminders/toast.hpp"
#include "src/reminders/toast_reminders.hpp"

namespace quoma::reminders {
namespace {

// Takes the session's agent lock for the life of the process; false when another agent has it.
bool claim_agent_lock(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return false;
  const std::string path = folder + "/agent.lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  return true;  // the descriptor stays open until the process ends
}

}  // namespace

bool reminder_agent_requested(const std::vector<std::string>& args) {
  return args.size() == 2 && args[1] == kAgentFlag;
}

int run_reminder_agent() {
  const std::string identifier(build::kIdentifier);
  const std::string folder = framework::SingleInstance::default_folder(identifier);
  if (!claim_agent_lock(folder)) return 0;
  ClosedReminders closed(ClosedReminders::session_places(identifier), start_reminder_agent);
  if (!closed.entry_present()) return 0;

  GError* error = nullptr;
  // The session's bus, kept for the life of the agent: when the session ends, so does the agent.
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (session == nullptr) {
    std::cerr << "[reminder-agent] no session bus: " << (error ? error->message : "") << '\n';
    if (error != nullptr) g_error_free(error);
    return 1;
  }
  const auto program = platform::own_program_path();
  auto store = make_toast_store(identifier);
  platform::DesktopNotifier notifier(kNotificationAppName, identifier);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  ReminderAgent agent(
      {*store, notifier, system_wall_clock_ms, folder, [&closed] { return closed.entry_present(); },
       [program](const std::string& launch) {
         // Only a link of this program reaches its command line.
         const bool link = launch.starts_with(kLaunchPrefix) &&
                           parse_target(std::string_view(launch).substr(kLaunchPrefix.size()));
         if (!program || !link) return;
         if (auto failure = platform::start_detached({*program, launch}))
           std::cerr << "[reminder-agent] the program could not be opened: " << *failure << '\n';
       },
       [loop] { g_main_loop_quit(loop); },
       [program] {
         // The program takes the completion from the store and shows it with its undo toast.
         if (!program) return;
         if (auto failure = platform::start_detached({*program}))
           std::cerr << "[reminder-agent] the program could not be opened: " << *failure << '\n';
       }});
  agent.start();
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  g_object_unref(session);
  return 0;
}

}  // namespace quoma::reminders
