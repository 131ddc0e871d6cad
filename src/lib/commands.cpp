/*
 * Turns the page's command calls into calls on the services in CommandHost and sends the results
 * back as answers. A sorted compile-time table gives each command its thread, its body and the
 * error to send when the body throws. invoke_handler finds the row, moves the payload into a
 * closure and runs it at once, on the main queue, on the backup queue or as a runtime task;
 * run_body then reads the arguments and calls the body. Bodies that finish later hand on a copy of
 * the reply through answer_through.
 */
#include "src/lib/commands.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "src/credentials/commands.hpp"
#include "src/lib/answers.hpp"

namespace quoma {
namespace {

using framework::Answer;
using framework::ArgReader;
using framework::Payload;
using framework::Reply;

// ---- Results to answers ----

Answer to_answer(const Result<void>& result) {
  return result ? Answer::success() : failure_answer(result.error());
}

Answer to_answer(Result<std::optional<std::string>>&& result) {
  // This tests for an error only; the optional inside may still be empty, which is a success
  // without a value.
  if (!result) return failure_answer(result.error());
  if (!result.value()) return Answer::success();
  return Answer::success_text(std::move(*result.value()));
}

Answer to_answer(Result<std::string>&& result) {
  if (!result) return failure_answer(result.error());
  return Answer::success_text(std::move(result.value()));
}

Answer to_answer(Result<std::vector<std::string>>&& result) {
  if (!result) return failure_answer(result.error());
  return Answer::success(nlohmann::json(std::move(result.value())));
}

Answer to_answer(const Result<bool>& result) {
  // Tests whether there is a result, not what it holds: a held false is answered as a success
  // carrying false.
  if (!result) return failure_answer(result.error());
  return Answer::success(result.value());
}

template <class T>
Done<T> answer_through(const Reply& reply) {
  // The reply is captured by value, because the CommandCall and the objects it refers to may be
  // gone by the time the result arrives.
  return [reply](Result<T> result) { reply.send(to_answer(std::move(result))); };
}

void fail_args(CommandCall& call) { call.reply.send(Answer::failure(call.args.error())); }

// ---- Main-thread and ordered bodies ----

void backup_abort(CommandCall& call) {
  std::string id = call.args.string("id");
  // One check after the reads covers them all. It has to come before the service call, so that a
  // refused argument never reaches the service; the other bodies with arguments keep the same
  // order.
  if (!call.args.ok()) return fail_args(call);
  call.reply.send(to_answer(call.host.backups->abort(id)));
}

void backup_finish(CommandCall& call) {
  std::string id = call.args.string("id");
  if (!call.args.ok()) return fail_args(call);
  call.reply.send(to_answer(call.host.backups->finish(id)));
}

void backup_write(CommandCall& call) {
  std::string id = call.args.string("id");
  util::Base64Text data = call.args.base64("data");
  if (!call.args.ok()) return fail_args(call);
  call.reply.send(to_answer(call.host.backups->write(id, std::move(data))));
}

void notification_cancel(CommandCall& call) {
  std::string id = call.args.string("id");
  if (!call.args.ok()) return fail_args(call);
  call.reply.send(to_answer(call.host.reminders->cancel(id)));
}

void notification_clear_delivered(CommandCall& call) {
  call.reply.send(to_answer(call.host.reminders->clear_delivered()));
}

void notification_pending(CommandCall& call) {
  call.reply.send(to_answer(call.host.reminders->pending()));
}

void notification_permission(CommandCall& call) {
  call.reply.send(to_answer(call.host.reminders->permission()));
}

void notification_schedule(CommandCall& call) {
  ReminderRequest request;
  request.id = call.args.string("id");
  request.title = call.args.string("title");
  request.at_ms = call.args.integer("atMs");
  request.target = call.args.optional_string("target");
  if (!call.args.ok()) return fail_args(call);
  Result<void> result = call.host.reminders->schedule(request);
  // to_answer would give a success without a value here; this command's success carries true.
  call.reply.send(result ? Answer::success(true) : failure_answer(result.error()));
}

void reminder_completions(CommandCall& call) {
  auto result = call.host.reminders->completions();
  if (!result) return call.reply.send(failure_answer(result.error()));
  // Starting from an array makes an empty result [] for the page; a default json would be null.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& completion : result.value())
    list.push_back({{"id", completion.id}, {"target", completion.target}});
  call.reply.send(Answer::success(std::move(list)));
}

void reminder_completion_done(CommandCall& call) {
  const std::string id = call.args.string("id");
  if (!call.args.ok()) return fail_args(call);
  call.reply.send(to_answer(call.host.reminders->completion_done(id)));
}

void reminders_when_closed(CommandCall& call) {
  call.reply.send(to_answer(call.host.reminders->reminders_when_closed()));
}

void set_reminders_when_closed(CommandCall& call) {
  const bool on = call.args.boolean("enabled");
  if (!call.args.ok()) return fail_args(call);
  call.reply.send(to_answer(call.host.reminders->set_reminders_when_closed(on)));
}

// ---- Task bodies (on a worker) ----

void backup_begin(CommandCall& call) {
  std::string name = call.args.string("name");
  if (!call.args.ok()) return fail_args(call);
  // call.runtime is set only for `task` rows, so a body that dereferences it must be listed as
  // one. call.host.runtime is null in every body.
  call.host.backups->begin(std::move(name), *call.runtime,
                           answer_through<std::optional<std::string>>(call.reply));
}

void credential_get(CommandCall& call) {
  std::string key = call.args.string("key");
  if (!call.args.ok()) return fail_args(call);
  credentials::credential_get(*call.runtime, call.host.credentials, std::move(key),
                              answer_through<std::optional<std::string>>(call.reply));
}

void credential_remove(CommandCall& call) {
  std::string key = call.args.string("key");
  if (!call.args.ok()) return fail_args(call);
  credentials::credential_remove(*call.runtime, call.host.credentials, std::move(key),
                                 answer_through<void>(call.reply));
}

void credential_set(CommandCall& call) {
  std::string key = call.args.string("key");
  std::string value = call.args.string("value");
  if (!call.args.ok()) return fail_args(call);
  credentials::credential_set(*call.runtime, call.host.credentials, std::move(key),
                              std::move(value), answer_through<void>(call.reply));
}

void download_bytes(CommandCall& call) {
  std::string url = call.args.string("url");
  if (!call.args.ok()) return fail_args(call);
  call.host.transfers->download(std::move(url), *call.runtime,
                                answer_through<std::string>(call.reply));
}

void upload_bytes(CommandCall& call) {
  std::string url = call.args.string("url");
  util::Base64Text data = call.args.base64("data");
  std::string mime = call.args.string("mime");
  if (!call.args.ok()) return fail_args(call);
  call.host.transfers->upload(std::move(url), std::move(data), std::move(mime), *call.runtime,
                              answer_through<void>(call.reply));
}

// ---- The table ----

using enum CommandThread;

// These name every argument that backup_write and upload_bytes read, and make run_body choose the
// ArgReader constructor that takes names. Keep them in step with those two bodies.
constexpr std::array<std::string_view, 2> kBackupWriteArgs = {"id", "data"};
constexpr std::array<std::string_view, 3> kUploadArgs = {"url", "data", "mime"};

// Rows stay in byte order of their names: reminder_completion_done comes before
// reminder_completions because '_' sorts below 's'. The array size must equal the number of rows,
// since a spare slot would hold an empty name at the end and fail the sort check below.
constexpr std::array<NativeCommand, 18> kCommands = {{
    {"backup_abort", ordered, ErrorCode::backup_writer_unavailable, backup_abort},
    {"backup_begin", task, ErrorCode::backup_dialog_failed, backup_begin},
    {"backup_finish", ordered, ErrorCode::backup_commit_failed, backup_finish},
    {"backup_write", ordered, ErrorCode::backup_write_failed, backup_write, kBackupWriteArgs},
    {"credential_get", task, ErrorCode::credential_store_unavailable, credential_get},
    {"credential_remove", task, ErrorCode::credential_store_unavailable, credential_remove},
    {"credential_set", task, ErrorCode::credential_store_unavailable, credential_set},
    {"download_bytes", task, ErrorCode::transfer_failed, download_bytes},
    {"notification_cancel", main, ErrorCode::notification_cancel_failed, notification_cancel},
    {"notification_clear_delivered", main, ErrorCode::notification_clear_failed,
     notification_clear_delivered},
    {"notification_pending", main, ErrorCode::notification_read_failed, notification_pending},
    {"notification_permission", main, ErrorCode::notification_service_unavailable,
     notification_permission},
    {"notification_schedule", main, ErrorCode::notification_schedule_failed, notification_schedule},
    {"reminder_completion_done", main, ErrorCode::notification_cancel_failed,
     reminder_completion_done},
    {"reminder_completions", main, ErrorCode::notification_read_failed, reminder_completions},
    {"reminders_when_closed", main, ErrorCode::autostart_write_failed, reminders_when_closed},
    {"set_reminders_when_closed", main, ErrorCode::autostart_write_failed,
     set_reminders_when_closed},
    {"upload_bytes", task, ErrorCode::transfer_failed, upload_bytes, kUploadArgs},
}};

constexpr bool by_name(const NativeCommand& a, const NativeCommand& b) { return a.name < b.name; }
static_assert(std::ranges::is_sorted(kCommands, by_name), "the table is looked up by bisection");
// is_sorted accepts equal neighbours, so duplicates need their own check; in a sorted table they
// are adjacent.
static_assert(std::ranges::adjacent_find(kCommands, {}, &NativeCommand::name) == kCommands.end(),
              "a command name appears once");

void run_body(const NativeCommand& command, Payload& payload, const Reply& reply,
              const CommandHost& host, framework::TaskRuntime* runtime) {
  ArgReader args = command.string_args.empty()
                       ? ArgReader(command.name, payload)
                       : ArgReader(command.name, payload, command.string_args);
  payload = std::monostate{};  // the reader holds the parsed arguments; release the text
  CommandCall call{args, reply, host, runtime};
  command.body(call);
}

}  // namespace

std::span<const NativeCommand> native_commands() { return kCommands; }

const std::vector<std::string>& native_command_names() {
  // Built on the first call and shared by reference afterwards; C++ runs this initialisation once
  // even when first calls coincide.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const NativeCommand& command : kCommands) list.emplace_back(command.name);
    return list;
  }();
  return names;
}

const NativeCommand* find_native_command(std::string_view name) {
  // lower_bound gives the first name not below `name`, so equality must still be checked:
  // "backup_c" lands on backup_finish and yields null.
  const auto found = std::ranges::lower_bound(kCommands, name, {}, &NativeCommand::name);
  return found != kCommands.end() && found->name == name ? &*found : nullptr;
}

bool invoke_handler(framework::Call& call, const Reply& reply, const CommandHost& host) {
  const NativeCommand* command = find_native_command(call.cmd);
  // Payload and reply are still untouched here, so the caller can deal with an unknown name
  // itself.
  if (command == nullptr) return false;
  const Answer did_not_complete = failure_answer(command->did_not_complete);

  if (command->thread != CommandThread::task) {
    // A queued call must not own the runtime or the queue it waits in (see below).
    CommandHost services = host;
    services.runtime.reset();
    services.backup_queue.reset();
    // The closure is mutable because run_body empties the payload; `command` can stay a plain
    // pointer, since it points into the static table.
    auto run = [command, payload = std::move(call.payload), reply, services,
                did_not_complete]() mutable {
      try {
        run_body(*command, payload, reply, services, nullptr);
      } catch (...) {
        // An exception ends here instead of in the queue that runs the closure, and the call still
        // gets an answer: a throw in notification_pending becomes notification_read_failed.
        reply.send(did_not_complete);
      }
    };
    if (command->thread == CommandThread::ordered) {
      // Set before the post, as the body may start on another thread as soon as it is queued.
      reply.set_fallback(did_not_complete);
      host.backup_queue->post(std::move(run));
    } else if (reply.queue().is_main_thread()) {
      // Already on the main thread, so the body runs inside this call and its answer is sent
      // before invoke_handler returns.
      run();
    } else {
      reply.queue().post(std::move(run));
    }
    // True means that the command was found and taken on, not that it succeeded; the outcome
    // travels through the reply.
    return true;
  }

  reply.set_fallback(did_not_complete);
  // A task must not own the runtime it runs on (the last owner would join its own thread); the
  // runtime outlives every task it runs.
  framework::TaskRuntime* runtime = host.runtime.get();
  CommandHost services = host;
  services.runtime.reset();
  runtime->spawn([command, payload = std::move(call.payload), reply, services, runtime,
                  did_not_complete]() mutable {
    try {
      // The try covers only the body's own run. A result that arrives later through answer_through
      // is outside it and carries its own error code.
      run_body(*command, payload, reply, services, runtime);
    } catch (...) {
      reply.send(did_not_complete);
    }
  });
  return true;
}

framework::NativeDispatch native_dispatch(CommandHost host) {
  // This closure keeps the owning references to the runtime and the backup queue. The closures
  // made for single calls drop theirs, so it has to outlive the calls in flight.
  return [host = std::move(host)](framework::Call& call, const Reply& reply) {
    return invoke_handler(call, reply, host);
  };
}

}  // namespace quoma
