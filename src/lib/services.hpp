#pragma once

// The services behind the native commands. The command layer (src/lib/commands.cpp) decodes the
// arguments and calls these; the real implementations live in src/backups, src/transfers and
// src/reminders, and tests use fakes. Each method says on which thread it is called.
//
// A task-thread method answers through `done`, exactly once, from any thread; it must not block
// its worker: blocking work goes to runtime.spawn_blocking with a continuation. A `done` that is
// dropped without being called answers the command's "did not complete" code.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/framework/task_runtime.hpp"
#include "src/platform/result.hpp"
#include "src/util/base64.hpp"

namespace quoma {

template <class T>
using Done = std::function<void(Result<T>)>;

// Backup files (backup_begin, backup_write, backup_finish, backup_abort).
class BackupService {
 public:
  virtual ~BackupService() = default;

  // Worker. Shows the save dialog (waiting for it in the blocking pool), then creates the writer
  // on a worker. Answers the new writer id, or nullopt when the user cancelled the dialog.
  virtual void begin(std::string name, framework::TaskRuntime& runtime,
                     Done<std::optional<std::string>> done) = 0;

  // On the backup queue, in call order. `data` is the chunk as standard base64 text.
  virtual Result<void> write(const std::string& id, util::Base64Text data) = 0;
  virtual Result<void> finish(const std::string& id) = 0;
  virtual Result<void> abort(const std::string& id) = 0;
};

// Attachment transfers (upload_bytes, download_bytes).
class TransferService {
 public:
  virtual ~TransferService() = default;

  // Worker. `data` is standard base64 text.
  virtual void upload(std::string url, util::Base64Text data, std::string mime,
                      framework::TaskRuntime& runtime, Done<void> done) = 0;

  // Worker. Answers the response body as standard base64 text.
  virtual void download(std::string url, framework::TaskRuntime& runtime,
                        Done<std::string> done) = 0;
};

// One reminder as notification_schedule receives it.
struct ReminderRequest {
  std::string id;
  std::string title;
  std::int64_t at_ms = 0;
  std::optional<std::string> target;
};

// An item completed from a reminder notification's button, waiting for the page to write it.
struct ReminderCompletion {
  std::string id;
  std::string target;  // "item/<id>" or "shared/<scope>/item/<id>"
};

// Reminder toasts (the five notification commands). Every method runs on the main thread.
class ReminderService {
 public:
  virtual ~ReminderService() = default;

  virtual Result<void> schedule(const ReminderRequest& request) = 0;  // answers true
  virtual Result<void> cancel(const std::string& id) = 0;
  virtual Result<std::vector<std::string>> pending() = 0;
  virtual Result<bool> permission() = 0;
  virtual Result<void> clear_delivered() = 0;
  // The setting "Remind me when the app is closed" (reminders_when_closed,
  // set_reminders_when_closed).
  virtual Result<bool> reminders_when_closed() = 0;
  virtual Result<void> set_reminders_when_closed(bool on) = 0;
  // The items completed from notifications that the page has not written yet
  // (reminder_completions), and the end of one once written (reminder_completion_done).
  virtual Result<std::vector<ReminderCompletion>> completions() = 0;
  virtual Result<void> completion_done(const std::string& id) = 0;
};

}  // namespace quoma
