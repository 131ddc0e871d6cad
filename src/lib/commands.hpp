#pragma once

// The dispatcher of the 16 native commands. Every command is one row of one table (commands.cpp):
// its name, the thread its body runs on, the code it answers when its body does not complete, and
// its body. The lookup, the main/worker split and the list of names all read that table.
//
// How other parts hook in:
// - A main-thread command body (the notification_* commands and the reminders-when-closed setting)
// is a method of ReminderService
//   (src/lib/services.hpp). Implement the interface and put a shared_ptr to it into CommandHost;
//   invoke_handler decodes the arguments on the main thread, calls the method there and turns its
//   Result into the answer.
// - backup_write, backup_finish and backup_abort are methods of BackupService that run in call
//   order on CommandHost's backup queue: the main thread only queues the call, and argument
//   decoding, the body and the answer happen on the queue's thread, so a piece is answered only
//   once it is written.
// - A task command body (backup_begin, upload_bytes, download_bytes) is a method of BackupService
//   or TransferService that receives the decoded arguments on a worker together with the
//   TaskRuntime and a Done callback. Blocking work goes to runtime.spawn_blocking(job, then); the
//   body calls done(result) exactly once, from any thread. The credential commands are built in
//   (src/credentials/commands.hpp) over the CredentialStore of CommandHost.
// - Facility operations ("plugin:" keys) never come here; they register in the router's
//   PluginRegistry (src/framework/router.hpp).

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/credentials/store.hpp"
#include "src/framework/call.hpp"
#include "src/framework/command_args.hpp"
#include "src/framework/strand.hpp"
#include "src/framework/task_runtime.hpp"
#include "src/lib/services.hpp"
#include "src/platform/errors.hpp"

namespace quoma {

// The services the command bodies run on. Every member must be set before the first call.
struct CommandHost {
  std::shared_ptr<framework::TaskRuntime> runtime;
  std::shared_ptr<credentials::CredentialStore> credentials;
  std::shared_ptr<BackupService> backups;
  std::shared_ptr<TransferService> transfers;
  std::shared_ptr<ReminderService> reminders;
  // Runs the backup commands that follow backup_begin one at a time, in call order, on the
  // runtime's blocking pool.
  std::shared_ptr<framework::Strand> backup_queue;
};

// main: on the main thread, answered before invoke_handler returns; ordered: in call order on
// the backup queue; task: on a worker, in any order.
enum class CommandThread { main, ordered, task };

// What one command body works with. `runtime` is the worker runtime for a task command and null
// for a main-thread or ordered command.
struct CommandCall {
  framework::ArgReader& args;
  const framework::Reply& reply;
  const CommandHost& host;
  framework::TaskRuntime* runtime;
};

struct NativeCommand {
  std::string_view name;
  CommandThread thread;
  // The answer when the body fails in a way it could not report (an exception, a lost answer).
  ErrorCode did_not_complete;
  // Decodes the arguments and answers through call.reply, exactly once (a task body may answer
  // later, from any thread).
  void (*body)(CommandCall& call);
  // For a command whose arguments are all strings and may be long (a base64 body), every key it
  // reads: they are taken without a general JSON document. Empty for the others.
  std::span<const std::string_view> string_args = {};
};

// Every command, sorted by name.
std::span<const NativeCommand> native_commands();

// The 14 command names, sorted.
const std::vector<std::string>& native_command_names();

// One of the 14 commands by its exact name (byte for byte, case-sensitive), or nullptr.
const NativeCommand* find_native_command(std::string_view name);

// Handles a call of one of the 14 commands and reports true; for any other name it reports false
// and leaves the answer to the caller. A main-thread command has been answered when this returns
// (it runs on the main thread; called elsewhere, it is posted there); an ordered command has been
// queued and a task command started on a worker, and both answer later. Every answer goes through
// `reply`.
bool invoke_handler(framework::Call& call, const framework::Reply& reply, const CommandHost& host);

// invoke_handler over `host`, as the application builder takes it.
framework::NativeDispatch native_dispatch(CommandHost host);

}  // namespace quoma
