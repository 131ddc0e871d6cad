/*
 * Each fake combines a service interface with a CallLog: a method first records its call, then
 * hands back the matching public field. The results start out as successes, and a test overwrites
 * them to make a command fail. The mutex guards only the log, so the other fields should be set
 * before a call is sent and read after it has been answered. Methods with a callback invoke it
 * before they return, on the caller's thread.
 */
#pragma once

// Fakes of the services behind the native commands. Each records what it was called with and on
// which thread, and answers what the test set.

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/lib/services.hpp"

namespace quoma::testing {

// One recorded call: the method, its arguments and the calling thread.
struct RecordedCall {
  std::string method;
  std::vector<std::string> args;
  std::thread::id thread;
};

class CallLog {
 public:
  void record(std::string method, std::vector<std::string> args = {}) {
    std::lock_guard lock(mutex_);
    // The thread id is taken inside record, which runs on the thread that called the service.
    calls_.push_back({std::move(method), std::move(args), std::this_thread::get_id()});
  }
  // Returns a copy made under the lock, so a test can walk through it while other threads go on
  // recording.
  std::vector<RecordedCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedCall> calls_;
};

class FakeBackupService final : public BackupService, public CallLog {
 public:
  // Three outcomes can be set: an id, success with no id, and an error.
  Result<std::optional<std::string>> begin_result = std::optional<std::string>("writer-1");
  Result<void> write_result = {};
  Result<void> finish_result = {};
  Result<void> abort_result = {};

  // The runtime is left unused; done has already run when begin returns, so no worker is involved.
  void begin(std::string name, framework::TaskRuntime&,
             Done<std::optional<std::string>> done) override {
    record("begin", {name});
    done(begin_result);
  }
  Result<void> write(const std::string& id, util::Base64Text data) override {
    // Logs the text held by the argument as it is, without decoding it.
    record("write", {id, data.text()});
    return write_result;
  }
  Result<void> finish(const std::string& id) override {
    record("finish", {id});
    return finish_result;
  }
  Result<void> abort(const std::string& id) override {
    record("abort", {id});
    return abort_result;
  }
};

class FakeTransferService final : public TransferService, public CallLog {
 public:
  Result<void> upload_result = {};
  Result<std::string> download_result = std::string("AAEC");

  void upload(std::string url, util::Base64Text data, std::string mime, framework::TaskRuntime&,
              Done<void> done) override {
    record("upload", {url, data.text(), mime});
    done(upload_result);
  }
  void download(std::string url, framework::TaskRuntime&, Done<std::string> done) override {
    record("download", {url});
    done(download_result);
  }
};

class FakeReminderService final : public ReminderService, public CallLog {
 public:
  Result<void> schedule_result = {};
  Result<void> cancel_result = {};
  Result<std::vector<std::string>> pending_result = std::vector<std::string>{"r1", "r2"};
  Result<bool> permission_result = true;
  Result<void> clear_result = {};
  Result<void> set_when_closed_result = {};
  bool when_closed = true;
  Result<std::vector<ReminderCompletion>> completions_result = std::vector<ReminderCompletion>{};
  Result<void> completion_done_result = {};
  std::vector<ReminderRequest> scheduled;

  Result<void> schedule(const ReminderRequest& request) override {
    // Arguments are flattened to strings, with the time in decimal. A missing target is logged as
    // <null>, which keeps it apart from an empty one.
    record("schedule", {request.id, request.title, std::to_string(request.at_ms),
                        request.target.value_or("<null>")});
    // Keeps the whole request too, for checks on fields that the log leaves out or flattens.
    scheduled.push_back(request);
    return schedule_result;
  }
  Result<void> cancel(const std::string& id) override {
    record("cancel", {id});
    return cancel_result;
  }
  Result<std::vector<std::string>> pending() override {
    record("pending");
    return pending_result;
  }
  Result<bool> permission() override {
    record("permission");
    return permission_result;
  }
  Result<void> clear_delivered() override {
    record("clear_delivered");
    return clear_result;
  }
  Result<bool> reminders_when_closed() override {
    record("reminders_when_closed");
    // This answer has no result field of its own, so it is a success with the current flag.
    return when_closed;
  }
  Result<void> set_reminders_when_closed(bool on) override {
    record("set_reminders_when_closed", {on ? "true" : "false"});
    // The flag follows only a successful change. With an error set and the flag true, a call with
    // false is logged and returns the error, and the next read still gives true.
    if (set_when_closed_result) when_closed = on;
    return set_when_closed_result;
  }
  Result<std::vector<ReminderCompletion>> completions() override {
    record("completions");
    return completions_result;
  }
  Result<void> completion_done(const std::string& id) override {
    record("completion_done", {id});
    return completion_done_result;
  }
};

}  // namespace quoma::testing
