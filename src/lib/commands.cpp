#include "src/lib/commands.hpp"

#include <initializer_list>
#include <utility>
#include <vector>

#include "src/credentials/commands.hpp"
#include "src/lib/command_args.hpp"

namespace quoma {
namespace {

using framework::Answer;
using framework::Payload;
using framework::Reply;

constexpr NativeCommand kBackupAbort{"backup_abort", CommandThread::ordered,
                                     ErrorCode::backup_writer_unavailable};
constexpr NativeCommand kBackupBegin{"backup_begin", CommandThread::task,
                                     ErrorCode::backup_dialog_failed};
constexpr NativeCommand kBackupFinish{"backup_finish", CommandThread::ordered,
                                      ErrorCode::backup_commit_failed};
constexpr NativeCommand kBackupWrite{"backup_write", CommandThread::ordered,
                                     ErrorCode::backup_write_failed};
constexpr NativeCommand kCredentialGet{"credential_get", CommandThread::task,
                                       ErrorCode::credential_store_unavailable};
constexpr NativeCommand kCredentialRemove{"credential_remove", CommandThread::task,
                                          ErrorCode::credential_store_unavailable};
constexpr NativeCommand kCredentialSet{"credential_set", CommandThread::task,
                                       ErrorCode::credential_store_unavailable};
constexpr NativeCommand kDownloadBytes{"download_bytes", CommandThread::task,
                                       ErrorCode::transfer_failed};
constexpr NativeCommand kNotificationCancel{"notification_cancel", CommandThread::main,
                                            ErrorCode::notification_cancel_failed};
constexpr NativeCommand kNotificationClearDelivered{
    "notification_clear_delivered", CommandThread::main, ErrorCode::notification_clear_failed};
constexpr NativeCommand kNotificationPending{"notification_pending", CommandThread::main,
                                             ErrorCode::notification_read_failed};
constexpr NativeCommand kNotificationPermission{"notification_permission", CommandThread::main,
                                                ErrorCode::notification_service_unavailable};
constexpr NativeCommand kNotificationSchedule{"notification_schedule", CommandThread::main,
                                              ErrorCode::notification_schedule_failed};
constexpr NativeCommand kUploadBytes{"upload_bytes", CommandThread::task,
                                     ErrorCode::transfer_failed};

const NativeCommand* match(std::string_view name,
                           std::initializer_list<const NativeCommand*> candidates) {
  for (const NativeCommand* candidate : candidates) {
    if (candidate->name == name) return candidate;
  }
  return nullptr;
}

// ---- Results to answers ----

Answer to_answer(const Result<void>& result) {
  return result ? Answer::success() : Answer::failure(result.error());
}

Answer to_answer(Result<std::optional<std::string>>&& result) {
  if (!result) return Answer::failure(result.error());
  if (!result.value()) return Answer::success();
  return Answer::success_text(std::move(*result.value()));
}

Answer to_answer(Result<std::string>&& result) {
  if (!result) return Answer::failure(result.error());
  return Answer::success_text(std::move(result.value()));
}

Answer to_answer(Result<std::vector<std::string>>&& result) {
  if (!result) return Answer::failure(result.error());
  return Answer::success(nlohmann::json(std::move(result.value())));
}

Answer to_answer(const Result<bool>& result) {
  if (!result) return Answer::failure(result.error());
  return Answer::success(result.value());
}

template <class T>
Done<T> answer_through(const Reply& reply) {
  return [reply](Result<T> result) { reply.send(to_answer(std::move(result))); };
}

// The two commands that carry a large base64 body read their arguments without a general JSON
// document.
ArgReader reader_for(const NativeCommand& command, const Payload& payload) {
  if (&command == &kBackupWrite) return ArgReader(command.name, payload, {"id", "data"});
  if (&command == &kUploadBytes) return ArgReader(command.name, payload, {"url", "data", "mime"});
  return ArgReader(command.name, payload);
}

// ---- Main-thread and ordered commands ----

void run_main(const NativeCommand& command, const Payload& payload, const Reply& reply,
              const CommandHost& host) {
  ArgReader args = reader_for(command, payload);
  auto fail_args = [&] { reply.send(Answer::failure(args.error())); };

  if (&command == &kBackupWrite) {
    std::string id = args.string("id");
    std::string data = args.string("data");
    if (!args.ok()) return fail_args();
    return reply.send(to_answer(host.backups->write(id, data)));
  }
  if (&command == &kBackupFinish) {
    std::string id = args.string("id");
    if (!args.ok()) return fail_args();
    return reply.send(to_answer(host.backups->finish(id)));
  }
  if (&command == &kBackupAbort) {
    std::string id = args.string("id");
    if (!args.ok()) return fail_args();
    return reply.send(to_answer(host.backups->abort(id)));
  }
  if (&command == &kNotificationSchedule) {
    ReminderRequest request;
    request.id = args.string("id");
    request.title = args.string("title");
    request.at_ms = args.integer("atMs");
    request.target = args.optional_string("target");
    if (!args.ok()) return fail_args();
    Result<void> result = host.reminders->schedule(request);
    return reply.send(result ? Answer::success(true) : Answer::failure(result.error()));
  }
  if (&command == &kNotificationCancel) {
    std::string id = args.string("id");
    if (!args.ok()) return fail_args();
    return reply.send(to_answer(host.reminders->cancel(id)));
  }
  if (&command == &kNotificationPending) {
    return reply.send(to_answer(host.reminders->pending()));
  }
  if (&command == &kNotificationPermission) {
    return reply.send(to_answer(host.reminders->permission()));
  }
  if (&command == &kNotificationClearDelivered) {
    return reply.send(to_answer(host.reminders->clear_delivered()));
  }
}

// ---- Task commands (on a worker) ----

void run_task(const NativeCommand& command, Payload& payload, const Reply& reply,
              const CommandHost& host, framework::TaskRuntime& runtime) {
  ArgReader args = reader_for(command, payload);
  payload = std::monostate{};  // the reader holds the parsed arguments; release the text
  auto fail_args = [&] { reply.send(Answer::failure(args.error())); };

  if (&command == &kCredentialGet) {
    std::string key = args.string("key");
    if (!args.ok()) return fail_args();
    return credentials::credential_get(runtime, host.credentials, std::move(key),
                                       answer_through<std::optional<std::string>>(reply));
  }
  if (&command == &kCredentialSet) {
    std::string key = args.string("key");
    std::string value = args.string("value");
    if (!args.ok()) return fail_args();
    return credentials::credential_set(runtime, host.credentials, std::move(key), std::move(value),
                                       answer_through<void>(reply));
  }
  if (&command == &kCredentialRemove) {
    std::string key = args.string("key");
    if (!args.ok()) return fail_args();
    return credentials::credential_remove(runtime, host.credentials, std::move(key),
                                          answer_through<void>(reply));
  }
  if (&command == &kBackupBegin) {
    std::string name = args.string("name");
    if (!args.ok()) return fail_args();
    return host.backups->begin(std::move(name), runtime,
                               answer_through<std::optional<std::string>>(reply));
  }
  if (&command == &kUploadBytes) {
    std::string url = args.string("url");
    std::string data = args.string("data");
    std::string mime = args.string("mime");
    if (!args.ok()) return fail_args();
    return host.transfers->upload(std::move(url), std::move(data), std::move(mime), runtime,
                                  answer_through<void>(reply));
  }
  if (&command == &kDownloadBytes) {
    std::string url = args.string("url");
    if (!args.ok()) return fail_args();
    return host.transfers->download(std::move(url), runtime, answer_through<std::string>(reply));
  }
}

}  // namespace

const NativeCommand* find_native_command(std::string_view name) {
  switch (name.size()) {
    case 12:
      return match(name, {&kBackupAbort, &kBackupBegin, &kBackupWrite, &kUploadBytes});
    case 13:
      return match(name, {&kBackupFinish});
    case 14:
      return match(name, {&kCredentialGet, &kCredentialSet, &kDownloadBytes});
    case 17:
      return match(name, {&kCredentialRemove});
    case 19:
      return match(name, {&kNotificationCancel});
    case 20:
      return match(name, {&kNotificationPending});
    case 21:
      return match(name, {&kNotificationSchedule});
    case 23:
      return match(name, {&kNotificationPermission});
    case 28:
      return match(name, {&kNotificationClearDelivered});
    default:
      return nullptr;
  }
}

bool invoke_handler(framework::Call& call, const Reply& reply, const CommandHost& host) {
  const NativeCommand* command = find_native_command(call.cmd);
  if (command == nullptr) return false;
  const Answer did_not_complete = Answer::failure(command->did_not_complete);

  if (command->thread != CommandThread::task) {
    // A queued call must not own the runtime or the queue it waits in (see below).
    CommandHost services = host;
    services.runtime.reset();
    services.backup_queue.reset();
    auto run = [command, payload = std::move(call.payload), reply, services, did_not_complete] {
      try {
        run_main(*command, payload, reply, services);
      } catch (...) {
        reply.send(did_not_complete);
      }
    };
    if (command->thread == CommandThread::ordered) {
      reply.set_fallback(did_not_complete);
      host.backup_queue->post(std::move(run));
    } else if (reply.queue().is_main_thread()) {
      run();
    } else {
      reply.queue().post(std::move(run));
    }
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
      run_task(*command, payload, reply, services, *runtime);
    } catch (...) {
      reply.send(did_not_complete);
    }
  });
  return true;
}

}  // namespace quoma
